// A preview of 3,000 rows with the photo pane shown, and the selection moved down 200 rows by the
// arrow key at a held key's repeat rate: the pane asks for the picture of each row it meets (and of
// the rows just ahead), drops what it no longer needs, and the window keeps answering. The first
// rows are real photos (made on a helper thread while the window idles), in a thumbnail cache of
// their own. Extra figures: the longest stall while the key is held, the time from the last key to
// the last row's picture, and the pictures made.
#include "window_bench.h"

#include "panels/photo_pane.h"
#include "panels/photo_thumbnails.h"
#include "panels/preview_panel.h"
#include "window/main_window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

constexpr int ROWS = 3000;
constexpr int STEPS = 200;
// A held arrow key repeats about 30 times a second.
constexpr int REPEAT_MS = 33;

// The first rows' files as a camera's JPEGs (1600 x 1200, no embedded preview: Qt's reader makes
// each picture); the later rows are never reached and stay names only.
bool make_photos(const QString &folder, int count)
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int band = 0; band < 12; ++band)
        painter.fillRect(0, band * 100, 1600, 100, QColor::fromHsv(band * 30, 160, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", 85))
        return false;
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

PreviewRows make_rows(const QString &folder)
{
    PreviewRows rows;
    rows.reserve(ROWS);
    for (int i = 0; i < ROWS; ++i) {
        const QString original = QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        auto record = std::make_shared<FileInfo>();
        record->path = folder + u'/' + original;
        record->capture_time = LocalDateTime(QDate(2023, 5, 1), QTime(12, i / 60 % 60, i % 60));
        record->make = QStringLiteral("Canon");
        rows.append({ original, QStringLiteral("2023-05-01_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')),
            folder, record, i });
    }
    return rows;
}

QString ms(qint64 nanoseconds)
{
    return QStringLiteral("%1 ms").arg(double(nanoseconds) / 1e6, 0, 'f', 1);
}

} // namespace

static const WindowBenchRegistration preview_arrows_case({ QStringLiteral("preview_arrows"),
    QStringLiteral("a 3,000-row preview, the selection moved down 200 rows by the arrow key, photos shown"),
    [](MainWindow &window, QTemporaryDir &work, const QStringList &) {
        const QString folder = work.filePath(QStringLiteral("photos"));
        if (!QDir().mkpath(folder))
            return false;
        std::atomic<int> made { -1 };
        std::thread maker([&] { made = make_photos(folder, STEPS + 8) ? 1 : 0; });
        const bool ready = wait_until([&made] { return made.load() >= 0; }, 120000);
        maker.join();
        if (!ready || made.load() != 1)
            return false;

        PreviewPanel *preview = window.preview();
        preview->set_photo_pane_shown(true);
        bool filled = false;
        QObject::connect(preview, &PreviewPanel::preview_fill_finished, [&filled] { filled = true; });
        preview->display_preview(make_rows(folder));
        if (!wait_until([&filled] { return filled; }, 60000))
            return false;
        QTableView *table = preview->original_table();
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 0));
        table->selectRow(0);
        int answered = 0;
        QObject::connect(preview->thumbnails(), &PhotoThumbnails::picture_ready, [&answered] { ++answered; });

        // The arrow key as a held key sends it, with the longest gap between passes of the event loop.
        QElapsedTimer clock;
        qint64 last_tick = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last_tick);
            last_tick = now;
        });
        int pressed = 0;
        QTimer key;
        key.setInterval(REPEAT_MS);
        key.setTimerType(Qt::PreciseTimer);
        QObject::connect(&key, &QTimer::timeout, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(table, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(table, &release);
            if (++pressed == STEPS)
                key.stop();
        });
        clock.start();
        ticker.start();
        key.start();
        if (!wait_until([&pressed] { return pressed == STEPS; }, 60000))
            return false;
        const qint64 keys_done = clock.nsecsElapsed();
        report(QStringLiteral("longest stall while the arrow key is held"), ms(longest));
        // The last row's own picture in the pane.
        PhotoPane *pane = preview->photo_pane();
        const QString last
            = QDir(folder).filePath(QStringLiteral("IMG_%1.JPG").arg(STEPS, 4, 10, QLatin1Char('0')));
        const bool shown = wait_until(
            [&] { return pane->shown_row() == STEPS && !pane->waiting_paths().contains(last); }, 60000);
        report(QStringLiteral("last row's picture shown after the last key"),
            ms(clock.nsecsElapsed() - keys_done));
        report(QStringLiteral("pictures answered / rows stepped through"),
            QStringLiteral("%1 / %2").arg(answered).arg(STEPS));
        ticker.stop();
        report(QStringLiteral("selected row"), QString::number(table->currentIndex().row()));
        return shown && table->currentIndex().row() == STEPS
            && pane->picture()->accessibleName() == QStringLiteral("Photo of IMG_0200.JPG");
    } });
