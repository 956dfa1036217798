// The window's operations under load: a burst of worker log lines, and a whole preview of 2,000
// stamped files through the Preview button, timed against the command-line tool's preview.
#include "window_bench.h"

#include "panels/log_panel.h"
#include "media_fixtures.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

#include <atomic>
#include <thread>

namespace {

// The case's description spells this number out as text, so change both together.
constexpr int LOG_BURST_LINES = 25000;
constexpr int PREVIEW_FILES = 2000;
// Five minutes, applied to each wait separately and not to a case as a whole.
constexpr int WAIT_MS = 300000;

// Runs `work` on a plain thread while the window's event loop keeps turning.
bool off_the_window_thread(const std::function<void()> &work)
{
    // Atomic because the helper thread sets it while the window's thread polls it.
    std::atomic<bool> done{false};
    std::thread thread([&] {
        work();
        done = true;
    });
    const bool finished = wait_until([&] { return done.load(); }, WAIT_MS);
    // Joined after a timeout as well: `work` and `done` are used by reference, and destroying a
    // joinable std::thread ends the program. A late `work` therefore holds the return back, and
    // the result is still false.
    thread.join();
    return finished;
}

// Gives the wall time of one command-line preview, process start-up included, or -1 on a timeout
// or a non-zero exit code.
double cli_preview_seconds(const QString &folder)
{
    QProcess cli;
    // The JSON is discarded, so the time includes no reading of it on this side.
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(VELLAMORINE_CLI_PATH), {QStringLiteral("preview"), QStringLiteral("--json"), folder});
    // Polling the state through wait_until keeps the window's event loop turning, which a blocking
    // `waitForFinished` would not do.
    if (!wait_until([&] { return cli.state() == QProcess::NotRunning; }, WAIT_MS) || cli.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

// Gives the time from the click to the run's finish report, or -1 when the wait times out or the
// run ends in another phase than Previewed. Filling the tables is not fully covered, as they go on
// after that report.
double window_preview_seconds(MainWindow &window)
{
    QElapsedTimer clock;
    clock.start();
    window.preview()->preview_button()->click();
    if (!wait_until([&] { return window.last_run_reported(); }, WAIT_MS)
        || window.operation_state().phase != Phase::Previewed)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

// Worker lines arrive as queued calls from another thread, all at once, as a chatty run sends them.
const WindowBenchRegistration log_burst_case(
    {QStringLiteral("log-burst"), QStringLiteral("25,000 log lines in one burst"),
        [](MainWindow &window, QTemporaryDir &, const QStringList &) {
            window.log()->start_log_session(QStringLiteral("Processing media files..."));
            // True here means only that every line was posted; whether they reached the view is
            // checked separately below.
            const bool sent = off_the_window_thread([&window] {
                for (int i = 0; i < LOG_BURST_LINES; ++i) {
                    // `arg` replaces every %1 at once, so i = 7 gives "Renamed [index 7]:
                    // IMG_7.jpg -> 2023-06-01___7.jpg".
                    const QString line = QStringLiteral("Renamed [index %1]: IMG_%1.jpg -> 2023-06-01___%1.jpg").arg(i);
                    // The queued call moves the append to the window's thread, the only one that
                    // may touch widgets. `line` is captured by value because the loop's own copy
                    // is gone by the time the call runs.
                    QMetaObject::invokeMethod(
                        &window,
                        [&window, line] { window.log()->append_log(log_text_event(LogKind::Detail, line)); },
                        Qt::QueuedConnection);
                }
            });
            // Numbering starts at 0, so the last of 25000 lines carries 24999. Its text must match
            // the format used in the loop exactly, or the wait below runs to its timeout.
            const QString last = QStringLiteral("Renamed [index %1]: IMG_%1.jpg -> 2023-06-01___%1.jpg")
                                     .arg(LOG_BURST_LINES - 1);
            // An empty buffer alone proves little, as calls may still be queued. Calls posted by
            // one thread to one object run in order, so the last line in the view's last block
            // means the earlier ones were handled too.
            const bool shown = wait_until(
                [&window, &last] {
                    return window.log()->buffered_lines().isEmpty()
                        && window.log()->log_view()->document()->lastBlock().text() == last;
                },
                WAIT_MS);
            report(QStringLiteral("blocks in the view"), QString::number(window.log()->log_view()->document()->blockCount()));
            return sent && shown;
        }});

// Works in stages that depend on each other: make the files, choose the folder through the window,
// warm the page cache, then time the window and the tool one after the other. A stage that fails
// ends the case with false.
const WindowBenchRegistration whole_preview_case(
    {QStringLiteral("preview-2000"), QStringLiteral("a whole preview of 2,000 stamped files through the Preview button"),
        [](MainWindow &window, QTemporaryDir &work, const QStringList &) {
            const QString folder = work.filePath(QStringLiteral("2023-06-01 Stamped"));
            if (!off_the_window_thread([&folder] {
                    make_stamped_jpegs(folder, PREVIEW_FILES, QDateTime(QDate(2023, 6, 1), QTime(8, 0), Qt::UTC), 7);
                }))
                return false;
            // Stands in for the folder dialog, so the click below gets its answer without a user.
            // The folder is captured by value because the hook stays in the window after this
            // function returns.
            window.dialogs().folder_dialog = [folder](const QString &, const QString &) { return folder; };
            window.file_list()->folder_button()->click();
            // The preview works on the selection, so it must hold exactly this folder before the
            // button is pressed.
            if (!wait_until([&] { return window.selected_paths() == QStringList{folder}; }, WAIT_MS))
                return false;
            // One untimed command-line preview first, so both timed runs find the files in the page cache.
            if (cli_preview_seconds(folder) < 0)
                return false;
            const double ours = window_preview_seconds(window);
            const double cli = cli_preview_seconds(folder);
            // Checked before the division, so a -1 never ends up in a reported time or ratio.
            if (ours < 0 || cli < 0)
                return false;
            // The tables fill after the finish report; their chunks count for the stall too.
            wait_until([] { return false; }, 1000);
            report(QStringLiteral("preview rows"), QString::number(window.preview()->rows().size()));
            report(QStringLiteral("window preview"), QStringLiteral("%1 s").arg(ours, 0, 'f', 3));
            report(QStringLiteral("vellamorine-cli preview"), QStringLiteral("%1 s").arg(cli, 0, 'f', 3));
            // Above 1 the window is the slower one: 1.5 s against 1.2 s gives 1.250. The ratio is
            // only reported and does not decide the case's result.
            report(QStringLiteral("preview time ratio"), QString::number(ours / cli, 'f', 3));
            // Each stamped file must have its own row, so a preview that finished but left files
            // out still fails.
            return window.preview()->rows().size() == PREVIEW_FILES;
        }});

} // namespace
