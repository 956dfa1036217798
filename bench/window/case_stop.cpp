// Stop during a rename of 20,000 files: the rename is started with the Start Rename button (both
// questions answered Yes) on a plan handed to the window as a preview leaves it, and once it is well
// under way Stop is clicked through the window's event queue, as a person's click arrives. Reports
// the time from the click to the last rename and the renames made after the click.
#include "window_bench.h"

#include "engine/job_thread.h"
#include "naming/rules.h"
#include "naming/rules.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int STOP_FILES = 20000;
// Stop is clicked once this many renames are done: the run is in full flow by then.
constexpr int STOP_AFTER_RENAMES = 4000;
constexpr int WAIT_MS = 300000;

// Answers every question of the window with Yes, as the user who starts the run does.
class YesToQuestions final
{
public:
    YesToQuestions()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_last || !box->isVisible())
                return;
            m_last = box;
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->done(QMessageBox::Ok);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

bool make_folder_and_plan(const QString &folder, PreviewPlan &cache, PreviewRows &rows);

// A folder of empty files and the plan a preview of it would leave: each file gets a dated name.
// Made on a plain thread, so that making it is no stall of the window.
bool hand_over_a_preview(MainWindow &window, const QString &folder)
{
    auto cache = std::make_shared<PreviewPlan>();
    PreviewRows rows;
    std::atomic<int> made{0}; // 1 made, -1 failed
    std::thread maker([&] { made = make_folder_and_plan(folder, *cache, rows) ? 1 : -1; });
    const bool done = wait_until([&] { return made.load() != 0; }, WAIT_MS);
    maker.join();
    if (!done || made.load() != 1)
        return false;
    // The signature a rename of this window checks the plan against.
    const AppConfig config = window.worker_config();
    cache->signature = { naming::norm_path(folder), window.file_list()->format_filter(),
        config.tz_offset_minutes, config.daily_index_digits, config.naming_template };

    window.select_paths({folder});
    if (!wait_until([&] { return window.selected_paths() == QStringList{folder}; }, WAIT_MS))
        return false;
    window.preview()->display_preview(rows);
    Peer::plan_cache(window) = cache;
    Peer::set_phase(window, Phase::Previewed);
    return window.preview()->start_button()->isEnabled();
}

bool make_folder_and_plan(const QString &folder, PreviewPlan &cache, PreviewRows &rows)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 1; i <= STOP_FILES; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = folder + u'/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QString index = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString new_name = QStringLiteral("2023-06-01___%1___Stop___08.00.00__%2").arg(index, name);
        auto record = std::make_shared<FileInfo>();
        record->path = path;
        cache.unique_files_with_metadata.append(record);
        cache.ops.append({ naming::norm_path(path), index, path, folder + u'/' + new_name });
        rows.append({ name, new_name, folder, record, i - 1 });
    }
    cache.total_files = STOP_FILES;
    cache.no_action_count = 0;
    return true;
}

// A click as the windowing system delivers it: press and release wait in the window's event queue.
void post_click(QPushButton *button)
{
    const QPointF centre = QPointF(button->rect().center());
    const QPointF global = QPointF(button->mapToGlobal(button->rect().center()));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

const WindowBenchRegistration stop_case(
    {QStringLiteral("stop-rename-20000"), QStringLiteral("Stop during a rename of 20,000 files"),
        [](MainWindow &window, QTemporaryDir &work, const QStringList &) {
            const QString folder = work.filePath(QStringLiteral("20230601___Stop"));
            if (!hand_over_a_preview(window, folder))
                return false;

            YesToQuestions yes;
            window.preview()->start_button()->click();
            auto *worker = window.current_job();
            if (!worker || worker->kind() != JobThread::Kind::Rename)
                return false;
            // Counted on the job's thread, as each rename is made.
            QElapsedTimer clock;
            clock.start();
            std::atomic<int> renames{0};
            std::atomic<qint64> last_rename_ns{0};
            QObject::connect(
                worker, &JobThread::rename_action, worker,
                [&](const QString &, const QString &) {
                    last_rename_ns = clock.nsecsElapsed();
                    ++renames;
                },
                Qt::DirectConnection);
            if (!wait_until([&] { return renames.load() >= STOP_AFTER_RENAMES || worker->isFinished(); }, WAIT_MS))
                return false;
            const qint64 click_ns = clock.nsecsElapsed();
            const int at_click = renames.load();
            post_click(window.log()->stop_button());
            if (!wait_until([&] { return window.last_run_reported(); }, WAIT_MS))
                return false;
            worker->wait();
            const int after_click = renames.load() - at_click;
            const double stop_ms = after_click > 0 ? double(last_rename_ns.load() - click_ns) / 1e6 : 0.0;
            report(QStringLiteral("renames before the click"), QString::number(at_click));
            report(QStringLiteral("renames after the click"), QString::number(after_click));
            report(QStringLiteral("click to last rename"), QStringLiteral("%1 ms").arg(stop_ms, 0, 'f', 1));
            report(QStringLiteral("kept renames in the window"), QString::number(window.operation_state().last_rename_actions.size()));
            // The run must have stopped, not finished.
            return renames.load() < STOP_FILES
                && window.operation_state().last_rename_actions.size() == renames.load();
        }});

} // namespace
