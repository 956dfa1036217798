// Select a folder of 100,000 files through "Select Folder" and page through all of it with the
// paging keys. The folder is made on a helper thread while the window idles: the longest stall of
// that idle phase is the reference of the same run (the machine's own scheduling noise), beside the
// longest stall while the folder is scanned and while the pages are turned. Extra figures: the time
// from the click to the placeholder, to the first page and to the full list, and the paging time.
// Arguments: [FILES] (default 100000), spread over folders of 1,000 files.
#include "window_bench.h"

#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace {

bool make_fixture(const QString &root, int files)
{
    const int per_folder = 1000;
    for (int i = 0; i < files; ++i) {
        const QString folder
            = QStringLiteral("%1/day_%2").arg(root).arg(i / per_folder, 3, 10, QLatin1Char('0'));
        if (i % per_folder == 0 && !QDir().mkpath(folder))
            return false;
        const char *ext = i % 10 == 0 ? "mov" : "jpg";
        QFile file(QStringLiteral("%1/IMG_%2.%3")
                       .arg(folder)
                       .arg(i, 6, 10, QLatin1Char('0'))
                       .arg(QLatin1String(ext)));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

bool page_rendered(const MainWindow &w)
{
    return !w.file_list()->entries().isEmpty() && w.file_list()->pending_render_lines() == 0;
}

QString ms(qint64 nanoseconds)
{
    return QStringLiteral("%1 ms").arg(double(nanoseconds) / 1e6, 0, 'f', 1);
}

qint64 thread_cpu_ns()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest gap between ticks of a 5 ms timer, phase by phase, and the most processor time the
// window thread spent within one gap: on a loaded machine a gap also holds time the thread merely
// waited to be scheduled, the processor time is the window's own work.
class PhaseStalls
{
public:
    struct Figures {
        qint64 longest_gap_ns = 0;
        qint64 longest_busy_ns = 0;
    };

    PhaseStalls()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = thread_cpu_ns();
            m_figures.longest_gap_ns = std::max(m_figures.longest_gap_ns, now - m_last_ns);
            m_figures.longest_busy_ns = std::max(m_figures.longest_busy_ns, cpu - m_last_cpu_ns);
            m_last_ns = now;
            m_last_cpu_ns = cpu;
        });
    }
    void begin()
    {
        m_clock.start();
        take();
        m_timer.start();
    }
    // The figures since the last call; the next phase starts now.
    Figures take()
    {
        const Figures figures = m_figures;
        m_last_ns = m_clock.nsecsElapsed();
        m_last_cpu_ns = thread_cpu_ns();
        m_figures = {};
        return figures;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last_ns = 0;
    qint64 m_last_cpu_ns = 0;
    Figures m_figures;
};

} // namespace

static const WindowBenchRegistration selection_case({ QStringLiteral("selection"),
    QStringLiteral("select a folder of 100,000 files and page through it"),
    [](MainWindow &w, QTemporaryDir &work, const QStringList &args) {
        const int files = args.isEmpty() ? 100000 : args.first().toInt();
        const QString root = work.filePath(QStringLiteral("library"));
        PhaseStalls stalls;
        stalls.begin();
        bool made = false;
        QThread *maker = QThread::create([&] { made = make_fixture(root, files); });
        maker->start();
        wait_until([maker] { return maker->isFinished(); }, 600000);
        delete maker;
        if (!made)
            return false;

        const PhaseStalls::Figures idle = stalls.take();

        w.dialogs().folder_dialog = [root](const QString &, const QString &) { return root; };
        QElapsedTimer clock;
        clock.start();
        w.file_list()->folder_button()->click();
        const qint64 placeholder_ns = clock.nsecsElapsed(); // the click returns with the placeholder painted
        if (!wait_until([&w] { return page_rendered(w); }, 600000))
            return false;
        const qint64 first_page_ns = clock.nsecsElapsed();
        if (!wait_until([&w] { return w.file_list()->loading_bar()->isHidden(); }, 600000))
            return false;
        const qint64 full_list_ns = clock.nsecsElapsed();
        const PhaseStalls::Figures scan = stalls.take();

        const int pages = w.file_list()->total_pages();
        QElapsedTimer paging;
        paging.start();
        for (int page = 2; page <= pages; ++page) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(w.file_list()->list_view(), &key);
            if (!wait_until([&w, page] { return w.file_list()->page() == page && page_rendered(w); }, 60000))
                return false;
        }
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
        QCoreApplication::sendEvent(w.file_list()->list_view(), &home);
        if (!wait_until([&w] { return w.file_list()->page() == 1 && page_rendered(w); }, 60000))
            return false;
        const qint64 paging_ns = paging.nsecsElapsed();
        const PhaseStalls::Figures turning = stalls.take();

        report(QStringLiteral("entries"), QString::number(w.file_list()->entries().size()));
        report(QStringLiteral("click to placeholder"), ms(placeholder_ns));
        report(QStringLiteral("click to first page"), ms(first_page_ns));
        report(QStringLiteral("click to full list"), ms(full_list_ns));
        const auto report_phase = [](const QString &phase, const PhaseStalls::Figures &figures) {
            report(QStringLiteral("longest stall while %1").arg(phase), ms(figures.longest_gap_ns));
            report(QStringLiteral("longest window work while %1").arg(phase), ms(figures.longest_busy_ns));
        };
        report_phase(QStringLiteral("idle (reference)"), idle);
        report_phase(QStringLiteral("selecting and scanning"), scan);
        report_phase(QStringLiteral("paging"), turning);
        report(QStringLiteral("paging through %1 pages").arg(pages),
            QStringLiteral("%1 (%2 per page)").arg(ms(paging_ns), ms(paging_ns / std::max(1, pages))));
        return w.file_list()->entries().size() == files + (files + 999) / 1000;
    } });
