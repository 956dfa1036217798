// A preview of 100,000 rows shown in the two tables, two views over one model of the rows: the rows
// show at once, the widest names (for the column widths) are looked for over several passes.
#include "window_bench.h"

#include "panels/preview_panel.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

constexpr int ROWS = 100000;

// Resident memory of this process in MiB now (VmRSS), or -1 where /proc is missing.
double resident_memory_mib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Rows and their records shaped like a camera folder's preview: every tenth file keeps its name.
void make_preview(PreviewRows &rows)
{
    rows.reserve(ROWS);
    const QString folder = QStringLiteral("/photos/2023-05 Trip");
    for (int i = 0; i < ROWS; ++i) {
        const int day = 1 + i / 4000;
        const QString original = QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
        const QString renamed = QStringLiteral("2023-05-%1_%2_2023-05-%1_12.%3.%4___LIVE.JPG")
                                    .arg(day, 2, 10, QLatin1Char('0'))
                                    .arg(i % 4000 + 1, 4, 10, QLatin1Char('0'))
                                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0'));
        auto record = std::make_shared<FileInfo>();
        record->path = folder + u'/' + original;
        record->capture_time = LocalDateTime(QDate(2023, 5, day), QTime(12, 0));
        record->make = QStringLiteral("Apple");
        rows.append({ original, i % 10 == 0 ? original : renamed, folder, record, i });
    }
}

} // namespace

static const WindowBenchRegistration preview_tables_case(
    { QStringLiteral("preview_tables"), QStringLiteral("a preview of 100,000 rows filling both tables"),
        [](MainWindow &window, QTemporaryDir &, const QStringList &) {
            // The rows are made off the window thread, as the preview worker makes them.
            PreviewRows rows;
            std::atomic<bool> made{false};
            std::thread maker([&] {
                make_preview(rows);
                made = true;
            });
            const bool ready = wait_until([&made] { return made.load(); }, 120000);
            maker.join();
            if (!ready)
                return false;
            bool filled = false;
            // What the tables add to the rows (and their records) the window holds anyway.
            const double memory_before = resident_memory_mib();
            QObject::connect(window.preview(), &PreviewPanel::preview_fill_finished,
                [&filled] { filled = true; });
            // The longest gap between passes of the event loop from the hand-over to the last row.
            QElapsedTimer clock;
            qint64 last_tick = 0;
            qint64 longest_fill_gap = 0;
            QTimer ticker;
            ticker.setInterval(5);
            ticker.setTimerType(Qt::PreciseTimer);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                longest_fill_gap = std::max(longest_fill_gap, now - last_tick);
                last_tick = now;
            });
            clock.start();
            ticker.start();
            window.preview()->display_preview(rows);
            report(QStringLiteral("display_preview returned after"),
                QStringLiteral("%1 ms").arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 1));
            if (!wait_until([&filled] { return filled; }, 120000))
                return false;
            ticker.stop();
            report(QStringLiteral("longest stall while the tables fill and the columns are measured"),
                QStringLiteral("%1 ms").arg(double(longest_fill_gap) / 1e6, 0, 'f', 1));
            // The last row is shown once the header sync has sized the columns and the tables repainted.
            wait_until([&window] { return !window.preview()->header_sync_timer()->isActive(); }, 5000);
            window.preview()->original_table()->scrollToBottom();
            window.preview()->original_table()->repaint();
            window.preview()->new_table()->repaint();
            report(QStringLiteral("last row shown after"),
                QStringLiteral("%1 s").arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 3));
            report(QStringLiteral("memory for the tables"),
                QStringLiteral("%1 MiB (target at most 80 MB)").arg(resident_memory_mib() - memory_before, 0, 'f', 1));
            // Each table shows its own column of the rows.
            const QAbstractItemModel *new_names = window.preview()->new_table()->model();
            const QAbstractItemModel *originals = window.preview()->original_table()->model();
            const bool filled_ok = new_names->rowCount() == ROWS && originals->rowCount() == ROWS
                && new_names->index(ROWS - 1, 0).data().toString() == rows.last().new_name
                && originals->index(ROWS - 1, 0).data().toString() == rows.last().original;
            // A new preview or selection empties the full tables first.
            QElapsedTimer clear_clock;
            clear_clock.start();
            window.preview()->clear_preview_rows();
            report(QStringLiteral("clearing the full tables took"),
                QStringLiteral("%1 ms").arg(double(clear_clock.nsecsElapsed()) / 1e6, 0, 'f', 1));
            return filled_ok && window.preview()->original_table()->model()->rowCount() == 0;
        } });
