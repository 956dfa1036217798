// A preview of 100,000 rows shown in the two tables: the window fills them 300 rows per pass.
#include "window_bench.h"

#include "controllers/preview_table_controller.h"
#include "window/media_renamer_app.h"

#include <QElapsedTimer>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int ROWS = 100000;

// Rows and records shaped like a camera folder's preview: every tenth file keeps its name.
void make_preview(PreviewRows &rows, FileInfoList &records)
{
    rows.reserve(ROWS);
    records.reserve(ROWS);
    for (int i = 0; i < ROWS; ++i) {
        const int day = 1 + i / 4000;
        const QString original = QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
        const QString renamed = QStringLiteral("2023-05-%1_%2_2023-05-%1_12.%3.%4___LIVE.JPG")
                                    .arg(day, 2, 10, QLatin1Char('0'))
                                    .arg(i % 4000 + 1, 4, 10, QLatin1Char('0'))
                                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0'));
        rows.append({original, i % 10 == 0 ? original : renamed});
        auto record = std::make_shared<FileInfo>();
        record->File = QStringLiteral("/photos/2023-05 Trip/") + original;
        record->DateTime = QStringLiteral("2023-05-%1_12.00.00").arg(day, 2, 10, QLatin1Char('0'));
        record->DateOnly = QStringLiteral("202305%1").arg(day, 2, 10, QLatin1Char('0'));
        record->Make = QStringLiteral("Apple");
        records.append(record);
    }
}

} // namespace

static const WindowBenchRegistration preview_tables_case(
    { QStringLiteral("preview_tables"), QStringLiteral("a preview of 100,000 rows filling both tables"),
        [](MediaRenamerApp &window, QTemporaryDir &, const QStringList &) {
            PreviewRows rows;
            FileInfoList records;
            make_preview(rows, records);
            window.preview_records = records;
            bool filled = false;
            int chunks = 0;
            QObject::connect(window.preview_table_ui, &PreviewTableController::preview_chunk_filled,
                [&chunks](int, int) { ++chunks; });
            QObject::connect(window.preview_table_ui, &PreviewTableController::preview_fill_finished,
                [&filled] { filled = true; });
            QElapsedTimer clock;
            clock.start();
            window.display_preview(rows);
            report(QStringLiteral("display_preview returned after"),
                QStringLiteral("%1 ms").arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 1));
            if (!wait_until([&filled] { return filled; }, 120000))
                return false;
            // The last row is shown once the header sync has sized the columns and the tables repainted.
            wait_until([&window] { return !window._sync_preview_header_timer->isActive(); }, 5000);
            window.preview_left_table->scrollToBottom();
            window.preview_left_table->repaint();
            window.preview_right_table->repaint();
            report(QStringLiteral("last row shown after"),
                QStringLiteral("%1 s").arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 3));
            report(QStringLiteral("chunks"), QString::number(chunks));
            const QTableWidgetItem *last = window.preview_right_table->item(ROWS - 1, 0);
            return last && last->text() == rows.last().new_name && window.preview_left_table->rowCount() == ROWS;
        } });
