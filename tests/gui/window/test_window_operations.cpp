// Preview, rename, confirm, undo, stop and close, driven through the window's buttons with the real
// ExifTool on copies of camera files; the questions are answered as a person would.
#include "engine/job_thread.h"
#include "engine/undo_log.h"
#include "media_fixtures.h"
#include "message_box_answerer.h"
#include "test_support.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "thumbnails/thumbnail_paths.h"
#include "main_window_peer.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSemaphore>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QRegularExpression>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// A file manager's thumbnail of the file in the shared cache (Qt writes its texts compressed), and
// whether the thumbnail under a file's name names that file (a moved one has its URI written out).
QString thumbnail_file(const QString &path)
{
    return qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails/normal/")
        + thumbnail_hash(thumbnail_uri(path)) + QStringLiteral(".png");
}
void give_thumbnail(const QString &path)
{
    QDir().mkpath(QFileInfo(thumbnail_file(path)).absolutePath());
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(thumbnail_uri(path)));
    picture.setText(
        QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    QVERIFY(picture.save(thumbnail_file(path), "PNG"));
}
bool has_moved_thumbnail(const QString &path)
{
    QFile file(thumbnail_file(path));
    return file.open(QIODevice::ReadOnly)
        && file.readAll().contains(QByteArray("Thumb::URI", 11) + thumbnail_uri(path));
}

constexpr int RUN_TIMEOUT_MS = 180000;

QStringList view_lines(const MainWindow &app)
{
    return app.log()->log_view()->toPlainText().split(u'\n');
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

struct CliResult {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

CliResult run_cli(const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // HOME is the test's own
    process.start(QStringLiteral(VELLAMORINE_CLI_PATH), arguments);
    process.closeWriteChannel();
    CliResult result;
    if (!process.waitForFinished(RUN_TIMEOUT_MS))
        return result;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The newest undo log of the recovery folder: its rename steps and its closing record.
struct UndoLogFile {
    QString path;
    int renames = 0;
    QJsonObject closing;
};

UndoLogFile latest_undo_log()
{
    UndoLogFile log;
    const QDir dir(QDir::home().filePath(QStringLiteral("vellamorine_recovery")));
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("rename_undo_*.jsonl")}, QDir::Files, QDir::Time);
    if (files.isEmpty())
        return log;
    log.path = files.first().absoluteFilePath();
    for (const QByteArray &line : read_all(log.path).split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        // A run within the same second as an earlier one continues that run's file: count only
        // the steps of the last run.
        if (record.value(QStringLiteral("type")).toString() == QLatin1String("rename")) {
            if (log.closing.value(QStringLiteral("type")).toString() == QLatin1String("meta"))
                log.renames = 0;
            ++log.renames;
        }
        if (!record.isEmpty())
            log.closing = record;
    }
    return log;
}

} // namespace

class TestWindowOperations : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir work;
    QString stamped_template; // 2,000 stamped JPEGs, copied for each case that needs many files

    std::unique_ptr<MainWindow> open_window()
    {
        auto app = std::make_unique<MainWindow>();
        app->show();
        return app;
    }

    // Copies the first `count` files of `source` into a new folder of that name under the work folder.
    QString copy_folder(const QString &source, const QString &name, int count)
    {
        const QString target = work.filePath(name);
        QDir().mkpath(target);
        for (const QString &file : QDir(source).entryList(QDir::Files, QDir::Name).mid(0, count))
            QFile::copy(source + u'/' + file, target + u'/' + file);
        return target;
    }

    void select_folder(MainWindow &app, const QString &folder)
    {
        app.dialogs().folder_dialog = [folder](const QString &, const QString &) { return folder; };
        QTest::mouseClick(app.file_list()->folder_button(), Qt::LeftButton);
        QTRY_COMPARE(Peer::selected_paths(app), QStringList { folder });
    }

    void wait_run_end(MainWindow &app) { QTRY_VERIFY_WITH_TIMEOUT(app.last_run_reported(), RUN_TIMEOUT_MS); }

    void preview_through_button(MainWindow &app)
    {
        QVERIFY(app.preview()->preview_button()->isEnabled());
        QTest::mouseClick(app.preview()->preview_button(), Qt::LeftButton);
        wait_run_end(app);
        QCOMPARE(Peer::state(app).phase, Phase::Previewed);
        QVERIFY(app.preview()->start_button()->isEnabled());
    }

    // Holds the rename job inside a report until released, so a Stop or a close lands where the
    // test wants it whatever the machine's speed. It is set up before the run starts: a quick run
    // would otherwise make its report before anyone listens.
    struct StepGate {
        QSemaphore release;
        std::atomic<bool> held{false};
        void hold()
        {
            if (!held.exchange(true))
                release.tryAcquire(1, RUN_TIMEOUT_MS);
        }
    };
    // The next rename holds at its first step (after its first file is renamed).
    void hold_first_step(MainWindow &app, StepGate &gate)
    {
        Peer::before_worker_start(app) = [&gate](JobThread *job) {
            if (job->kind() == JobThread::Kind::Rename)
                connect(
                    job, &JobThread::rename_action, job,
                    [&gate](const QString &, const QString &) { gate.hold(); }, Qt::DirectConnection);
        };
    }
    // The next rename holds once its undo log exists, before its first step.
    void hold_before_first_step(MainWindow &app, StepGate &gate)
    {
        Peer::before_worker_start(app) = [&gate](JobThread *job) {
            if (job->kind() == JobThread::Kind::Rename)
                connect(
                    job, &JobThread::undo_log_ready, job, [&gate](const QString &) { gate.hold(); },
                    Qt::DirectConnection);
        };
    }
    void wait_until_held(MainWindow &app, StepGate &gate)
    {
        auto *rename = qobject_cast<JobThread *>(Peer::worker(app));
        QVERIFY(rename);
        QCOMPARE(rename->kind(), JobThread::Kind::Rename);
        // The run has started: later runs go unheld.
        Peer::before_worker_start(app) = {};
        QTRY_VERIFY_WITH_TIMEOUT(gate.held.load(), RUN_TIMEOUT_MS);
    }

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY(work.isValid());
        QVERIFY2(!corpus_dir().isEmpty(), "the camera file corpus is missing");
        stamped_template = work.filePath(QStringLiteral("stamped"));
        make_stamped_jpegs(stamped_template, 2000, QDateTime(QDate(2023, 6, 1), QTime(8, 0), Qt::UTC), 7);
    }

    // The whole road as a person takes it: select, preview, two questions, rename, confirm, undo.
    void preview_rename_confirm_undo()
    {
        const QString folder = work.filePath(QStringLiteral("20210410___Train trip"));
        for (const char *file : {"lychee/train.jpg", "lychee/train.mov", "exif-samples/Canon_40D.jpg",
                 "exiftool/Apple.jpg", "lychee/without_exif.jpg"})
            QVERIFY2(!copy_corpus_file(QString::fromLatin1(file),
                         folder + u'/' + QFileInfo(QString::fromLatin1(file)).fileName()).isEmpty(), file);
        const QStringList original_names = list_names(folder);

        auto app = open_window();
        MessageBoxAnswerer answers;
        select_folder(*app, folder);
        preview_through_button(*app);

        // The rows are the command-line tool's preview of the same folder.
        const CliResult cli = run_cli({QStringLiteral("preview"), QStringLiteral("--json"), folder});
        QCOMPARE(cli.exit_code, 0);
        QStringList cli_rows, window_rows, previewed_names;
        for (const QJsonValue &row : QJsonDocument::fromJson(cli.out).object().value(QStringLiteral("rows")).toArray())
            cli_rows << row[QStringLiteral("original")].toString() + u'>' + row[QStringLiteral("new")].toString();
        for (const PreviewRow &row : std::as_const(app->preview()->rows())) {
            window_rows << row.original + u'>' + row.new_name;
            previewed_names << row.new_name;
        }
        QCOMPARE(window_rows, cli_rows);
        QCOMPARE(window_rows.size(), original_names.size());
        // Each row carries its record.
        for (const PreviewRow &row : app->preview()->rows())
            QVERIFY(row.record);
        QVERIFY(Peer::plan_cache(*app));
        QVERIFY(sorted(previewed_names) != original_names);
        QCOMPARE(app->statusBar()->currentMessage(),
            QStringLiteral("Preview ready: %1.").arg(plan_count_text(app->plan_summary())));
        // The desktop has thumbnails of the files: they follow the rename and its undo.
        for (const QString &name : original_names)
            give_thumbnail(folder + u'/' + name);

        // No to the second question: nothing on disk changes and the preview stays usable.
        answers.plan({QMessageBox::Yes, QMessageBox::No});
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        QVERIFY(answers.all_answered());
        QCOMPARE(answers.shown().value(0),
            QStringLiteral("Confirm|You are about to rename %1 files. Continue?").arg(original_names.size()));
        QCOMPARE(answers.shown().value(1),
            QStringLiteral(
                "Confirm Again|Renaming changes file paths and may affect references in photo libraries, "
                "editing projects, or sync tools.\nWe recommend testing on copies first, and ensuring "
                "you can restore via Undo.\n\nContinue anyway?"));
        QCOMPARE(list_names(folder), original_names);
        QVERIFY(app->preview()->start_button()->isEnabled());
        QCOMPARE(Peer::state(*app).phase, Phase::Previewed);

        // Yes twice: the files carry exactly the previewed names.
        answers.plan({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        wait_run_end(*app);
        QTRY_COMPARE(answers.shown().size(), 5);
        const QString renamed_text = QStringLiteral(
            "Renamed %1 files. Confirm keeps the new names; Undo puts the old ones back.").arg(original_names.size());
        QCOMPARE(answers.shown().last(), QStringLiteral("Done|") + renamed_text);
        QCOMPARE(list_names(folder), sorted(previewed_names));
        QCOMPARE(app->statusBar()->currentMessage(), renamed_text);
        for (const PreviewRow &row : app->preview()->rows()) {
            const QString renamed = folder + u'/' + row.new_name;
            QTRY_VERIFY2(has_moved_thumbnail(renamed), qPrintable(renamed));
            if (row.new_name != row.original)
                QVERIFY(!QFileInfo::exists(thumbnail_file(folder + u'/' + row.original)));
        }
        const QStringList log = view_lines(*app);
        QVERIFY(log.contains(QStringLiteral("Recovery log: ") + Peer::state(*app).last_undo_log_path));
        QCOMPARE(log.mid(log.size() - 4, 3), QStringList({QString(), QString(40, u'='), renamed_text}));
        QVERIFY(app->preview()->confirm_button()->isEnabled());
        QVERIFY(app->preview()->undo_button()->isEnabled());
        QVERIFY(!app->preview()->start_button()->isEnabled());
        QVERIFY(!app->preview()->preview_button()->isEnabled());

        QTest::mouseClick(app->preview()->confirm_button(), Qt::LeftButton);
        QCOMPARE(Peer::state(*app).phase, Phase::Idle);
        QVERIFY(!app->preview()->confirm_button()->isEnabled());
        QVERIFY(app->preview()->undo_button()->isEnabled());

        // Undo, answered No, changes nothing; answered Yes, every original name is back.
        answers.plan({QMessageBox::No});
        QTest::mouseClick(app->preview()->undo_button(), Qt::LeftButton);
        QCOMPARE(list_names(folder), sorted(previewed_names));
        QVERIFY(app->preview()->undo_button()->isEnabled());
        answers.plan({QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(app->preview()->undo_button(), Qt::LeftButton);
        wait_run_end(*app);
        QTRY_VERIFY(answers.all_answered());
        // The question names the run it takes back, and so does the log's last line.
        const QStringList shown = answers.shown().mid(6);
        QCOMPARE(shown.size(), 2);
        const QRegularExpression run(
            QStringLiteral("the run of \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d in %1 \\(%2 steps\\)")
                .arg(QRegularExpression::escape(folder))
                .arg(original_names.size()));
        QVERIFY2(shown.at(0).startsWith(QStringLiteral("Confirm Recovery|Undo "))
                && run.match(shown.at(0)).hasMatch(),
            qPrintable(shown.at(0)));
        // The action is named once, and the last box counts the names it gave back.
        QVERIFY2(shown.at(0).endsWith(u'?') && !shown.at(0).contains(QStringLiteral("Recover the last rename")),
            qPrintable(shown.at(0)));
        QCOMPARE(shown.at(1), QStringLiteral("Done|%1 names restored.").arg(original_names.size()));
        QCOMPARE(list_names(folder), original_names);
        for (const QString &name : original_names) {
            const QString path = folder + u'/' + name;
            QTRY_VERIFY2(has_moved_thumbnail(path), qPrintable(path));
        }
        QVERIFY(view_lines(*app).filter(QStringLiteral("Thumbnails were not moved")).isEmpty());
        QVERIFY(!app->preview()->undo_button()->isEnabled());
        QVERIFY(Peer::state(*app).last_rename_actions.isEmpty());
        QVERIFY(app->preview()->preview_button()->isEnabled());
        // The run's last line, before the session's closing time stamp.
        const QStringList lines = view_lines(*app);
        const auto closing = std::find_if(lines.crbegin(), lines.crend(),
            [](const QString &line) { return line.startsWith(QStringLiteral("Recovery completed")); });
        QVERIFY(closing != lines.crend());
        QVERIFY2(closing->startsWith(QStringLiteral("Recovery completed: the run of "))
                && run.match(*closing).hasMatch(),
            qPrintable(*closing));
    }

    void stop_during_rename()
    {
        const QString folder = copy_folder(stamped_template, QStringLiteral("stop"), 2000);
        // A photo without a capture time: the preview leaves it out, and the stop's outcome counts it.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(folder + QStringLiteral("/no_time.jpg")));
        const QStringList original_names = list_names(folder);
        auto app = open_window();
        MessageBoxAnswerer answers;
        select_folder(*app, folder);
        preview_through_button(*app);

        answers.plan({QMessageBox::Yes, QMessageBox::Yes});
        StepGate gate;
        hold_first_step(*app, gate);
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        wait_until_held(*app, gate);
        QVERIFY(app->log()->stop_button()->isEnabled());
        QTest::mouseClick(app->log()->stop_button(), Qt::LeftButton);
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Stopping rename..."));
        QVERIFY(!app->log()->stop_button()->isEnabled());
        QVERIFY(view_lines(*app).contains(QStringLiteral("Stop requested (rename)...")));
        gate.release.release();
        wait_run_end(*app);

        const qsizetype kept = Peer::state(*app).last_rename_actions.size();
        QVERIFY2(kept >= 1 && kept < 2000, qPrintable(QString::number(kept)));
        const QString stopped = QStringLiteral("Stopped: %1 of %2 renamed, kept")
                                    .arg(QLocale().toString(kept), QLocale().toString(2000));
        const QString said = stopped
            + QStringLiteral(". 1 file is skipped: no capture time. Confirm keeps the new names; Undo puts the "
                             "old ones back.");
        QCOMPARE(app->statusBar()->currentMessage(), said);
        QCOMPARE(app->log()->progress_bar()->text(), stopped);
        QCOMPARE(app->log()->progress_bar()->value(), int(kept * 100 / 2000));
        const QStringList log = view_lines(*app);
        QCOMPARE(log.mid(log.size() - 4, 3), QStringList({QString(), QString(40, u'='), said}));
        QVERIFY(app->preview()->confirm_button()->isEnabled());
        QVERIFY(app->preview()->undo_button()->isEnabled());
        QCOMPARE(answers.shown().size(), 2); // no dialog after a stop
        const QStringList renamed = list_names(folder).filter(QStringLiteral("2023-06-01"));
        QCOMPARE(renamed.size(), kept);

        // Confirmed, the run says how to go on with the files it left, and Preview is there for them.
        QTest::mouseClick(app->preview()->confirm_button(), Qt::LeftButton);
        QCOMPARE(app->statusBar()->currentMessage(),
            QStringLiteral("Preview again to rename the %1 files left").arg(QLocale().toString(2000 - kept)));
        QVERIFY(app->preview()->preview_button()->isEnabled());
        QVERIFY(!app->preview()->start_button()->isEnabled());

        answers.plan({QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(app->preview()->undo_button(), Qt::LeftButton);
        wait_run_end(*app);
        QTRY_COMPARE(answers.shown().value(3),
            QStringLiteral("Done|%1 %2 restored.").arg(QLocale().toString(kept), kept == 1 ? "name" : "names"));
        QCOMPARE(list_names(folder), original_names);
    }

    // A window that falls behind its run (here each report costs it a millisecond, as a screen reader
    // following every change would) still stops the run within a few steps of the request, which waits
    // in the window's queue as a person's click does. Closing the window is a stop too: the run ends
    // after the step in progress, then the window goes.
    void stop_reaches_a_run_the_window_lags_behind_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Stop button") << false;
        QTest::newRow("closing the window") << true;
    }

    void stop_reaches_a_run_the_window_lags_behind()
    {
        QFETCH(bool, close);
        const QString folder
            = copy_folder(stamped_template, QStringLiteral("lagging_%1").arg(close ? "close" : "stop"), 2000);
        auto app = open_window();
        MessageBoxAnswerer answers;
        select_folder(*app, folder);
        preview_through_button(*app);

        answers.plan({QMessageBox::Yes, QMessageBox::Yes});
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        auto *rename = qobject_cast<JobThread *>(Peer::worker(*app));
        QVERIFY(rename && rename->kind() == JobThread::Kind::Rename);
        std::atomic<int> renames { 0 };
        connect(
            rename, &JobThread::rename_action, rename, [&renames] { ++renames; }, Qt::DirectConnection);
        connect(
            rename, &JobThread::log_event, app.get(), [] { QThread::msleep(1); }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(renames.load() >= 300, RUN_TIMEOUT_MS);

        const int at_request = renames.load();
        if (close) {
            // As the desktop asks a window to close: an event to its native window.
            QCoreApplication::postEvent(app->windowHandle(), new QCloseEvent);
            QTRY_VERIFY_WITH_TIMEOUT(!app->isVisible(), RUN_TIMEOUT_MS);
        } else {
            const QPointF centre(app->log()->stop_button()->rect().center());
            const QPointF global(
                app->log()->stop_button()->mapToGlobal(app->log()->stop_button()->rect().center()));
            QCoreApplication::postEvent(app->log()->stop_button(),
                new QMouseEvent(
                    QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(app->log()->stop_button(),
                new QMouseEvent(
                    QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        }
        wait_run_end(*app);
        QVERIFY(rename->wait(RUN_TIMEOUT_MS));
        const int after_request = renames.load() - at_request;
        QVERIFY2(after_request <= 250,
            qPrintable(QStringLiteral("%1 renames after the request").arg(after_request)));
        if (!close) {
            QVERIFY2(app->statusBar()->currentMessage().startsWith(
                         QStringLiteral("Stopped: %1 of %2 renamed, kept.")
                             .arg(QLocale().toString(renames.load()), QLocale().toString(2000))),
                qPrintable(app->statusBar()->currentMessage()));
            QVERIFY(app->isVisible());
        }
        // Every rename made is the window's to undo.
        QCOMPARE(Peer::state(*app).last_rename_actions.size(), renames.load());
        QCOMPARE(list_names(folder).filter(QStringLiteral("2023-06-01")).size(), renames.load());
    }

    // A run stopped before its first rename changed nothing and says so; its log still names its
    // folder, so Run History shows where it ran.
    void stop_before_any_rename()
    {
        const QString folder = copy_folder(stamped_template, QStringLiteral("stop_at_zero"), 50);
        const QStringList original_names = list_names(folder);
        auto app = open_window();
        MessageBoxAnswerer answers;
        select_folder(*app, folder);
        preview_through_button(*app);

        answers.plan({QMessageBox::Yes, QMessageBox::Yes});
        // The run's log exists before its first step: hold the run there until Stop is clicked.
        StepGate gate;
        hold_before_first_step(*app, gate);
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        wait_until_held(*app, gate);
        QTest::mouseClick(app->log()->stop_button(), Qt::LeftButton);
        gate.release.release();
        wait_run_end(*app);

        const QString nothing = QStringLiteral("Stopped before any rename: nothing changed");
        QCOMPARE(list_names(folder), original_names);
        QVERIFY(Peer::state(*app).last_rename_actions.isEmpty());
        QCOMPARE(app->statusBar()->currentMessage(), nothing);
        QCOMPARE(app->log()->progress_bar()->text(), nothing);
        QCOMPARE(app->log()->progress_bar()->value(), 0);
        const QStringList log = view_lines(*app);
        QCOMPARE(log.mid(log.size() - 4, 3), QStringList({QString(), QString(40, u'='), nothing}));
        QVERIFY(!app->preview()->undo_button()->isEnabled());
        const UndoLogContents contents = UndoLogManager::read_log_summary(Peer::state(*app).last_undo_log_path);
        QCOMPARE(contents.step_count, 0);
        QCOMPARE(contents.common_folder, folder);

        // The next run's bar shows its percentage again.
        QTest::mouseClick(app->preview()->preview_button(), Qt::LeftButton);
        wait_run_end(*app);
        QCOMPARE(app->log()->progress_bar()->text(), QStringLiteral("100%"));
    }

    // One count everywhere: the file list, the question and the closing line count media files and
    // name the sidecars apart. A day with more files than the index digits hold is named in the log,
    // on the Index box and again in the question.
    void counts_and_index_warning()
    {
        const QString folder = work.filePath(QStringLiteral("counts"));
        make_stamped_jpegs(folder, 12, QDateTime(QDate(2022, 5, 6), QTime(9, 0), Qt::UTC), 60);
        write_file(folder + QStringLiteral("/IMG_0001.xmp"), QByteArray("<x:xmpmeta/>"));
        auto app = open_window();
        MessageBoxAnswerer answers;
        app->rename_settings()->digits_spin()->setValue(1);
        select_folder(*app, folder);
        QTRY_VERIFY(app->file_list()->list_view()->toPlainText().contains(
            QStringLiteral("Sidecars renamed with these files: 1\nPage 1/1 | 12 media files | PgUp/PgDn")));
        preview_through_button(*app);

        const PlanSummary &summary = app->plan_summary();
        QCOMPARE(summary.file_renames, 12);
        QCOMPARE(summary.sidecar_renames, 1);
        const QString warning = index_overflow_text(summary);
        QVERIFY2(warning.contains(QStringLiteral("2022-05-06 (12)")), qPrintable(warning));
        QTRY_VERIFY(view_lines(*app).contains(warning));
        QSpinBox *digits = app->rename_settings()->digits_spin();
        QVERIFY(digits->property("index_warning").toBool());
        QVERIFY(digits->toolTip().endsWith(QStringLiteral("\n\n") + warning));
        // The mark lies over the box, which keeps its own style and with it its up and down arrows.
        QVERIFY(digits->styleSheet().isEmpty());
        auto *mark = app->rename_settings()->findChild<QFrame *>(QStringLiteral("daily_index_digits_frame"));
        QVERIFY(mark && mark->isVisible());
        QCOMPARE(mark->geometry(), digits->geometry());

        answers.plan({QMessageBox::No});
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        QVERIFY(answers.all_answered());
        QCOMPARE(answers.shown().value(0),
            QStringLiteral("Confirm|You are about to make 13 renames: 12 files and 1 sidecar. Continue?\n\n") + warning);

        // Enough digits: the mark goes with the stale preview, and the next preview finds no day to name.
        digits->setValue(2);
        QVERIFY(!digits->property("index_warning").toBool());
        // The dropped preview is said, and the bar no longer reads 100 %.
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Settings changed: preview again"));
        QCOMPARE(app->log()->progress_bar()->value(), 0);
        QVERIFY(app->preview()->rows().isEmpty());
        preview_through_button(*app);
        QVERIFY(index_overflow_text(app->plan_summary()).isEmpty());
        answers.plan({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        wait_run_end(*app);
        QTRY_VERIFY(answers.all_answered());
        QCOMPARE(answers.shown().value(1), QStringLiteral("Confirm|You are about to make 13 renames: 12 files and 1 sidecar. Continue?"));
        QCOMPARE(app->statusBar()->currentMessage(),
            QStringLiteral("Renamed 12 files and 1 sidecar. Confirm keeps the new names; Undo puts the old ones back."));
        digits->setValue(3); // the stored setting, for the cases after this one
    }

    // The file list shows the names the files have on disk after a rename, an undo and a rollback,
    // for a selected folder and for selected files alike.
    void file_list_follows_the_files_data()
    {
        QTest::addColumn<bool>("select_files");
        QTest::addColumn<QString>("end");
        // A selection of files reads the files afresh for the rename, so a file gone since the preview
        // fails no step there: the rollback is a folder's case.
        QTest::newRow("folder, rename") << false << "rename";
        QTest::newRow("folder, undo") << false << "undo";
        QTest::newRow("folder, rollback") << false << "rollback";
        QTest::newRow("files, rename") << true << "rename";
        QTest::newRow("files, undo") << true << "undo";
    }

    void file_list_follows_the_files()
    {
        QFETCH(bool, select_files);
        QFETCH(QString, end);
        const QString folder = work.filePath(QStringLiteral("follow_%1_%2").arg(select_files).arg(end));
        make_stamped_jpegs(folder, 4, QDateTime(QDate(2022, 5, 6), QTime(9, 0), Qt::UTC), 60);
        const QStringList original_names = list_names(folder);
        auto app = open_window();
        MessageBoxAnswerer answers;
        if (select_files) {
            QStringList paths;
            for (const QString &name : original_names)
                paths << folder + u'/' + name;
            app->dialogs().open_files_dialog = [paths](const QString &, const QString &, const QString &) { return paths; };
            QTest::mouseClick(app->file_list()->files_button(), Qt::LeftButton);
        } else {
            select_folder(*app, folder);
        }
        // A folder's list marks its files (and folders); selected files are listed by name.
        const auto listed = [select_files](QStringList names) {
            for (QString &name : names)
                name.prepend(select_files ? QString() : QStringLiteral("📄 "));
            return names;
        };
        QTRY_COMPARE(sorted(app->file_list()->entries()), listed(original_names));
        preview_through_button(*app);
        const QString vanished = folder + QStringLiteral("/IMG_0003.jpg");
        if (end == QLatin1String("rollback"))
            QVERIFY(QFile::rename(vanished, work.filePath(QStringLiteral("vanished_%1.jpg").arg(select_files))));

        answers.plan({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        wait_run_end(*app);
        QTRY_VERIFY(answers.all_answered());
        if (end == QLatin1String("undo")) {
            answers.plan({QMessageBox::Yes, QMessageBox::Ok});
            QTest::mouseClick(app->preview()->undo_button(), Qt::LeftButton);
            wait_run_end(*app);
            QTRY_VERIFY(answers.all_answered());
        }

        QStringList expected = list_names(folder);
        if (end == QLatin1String("rename"))
            QVERIFY(expected.filter(QStringLiteral("2022-05-06")).size() == 4);
        else
            QVERIFY(expected.filter(QStringLiteral("2022-05-06")).isEmpty());
        QTRY_COMPARE(sorted(app->file_list()->entries()), listed(expected));
        if (select_files) {
            QStringList selected;
            for (const QString &path : std::as_const(Peer::selected_paths(*app)))
                selected << QFileInfo(path).fileName();
            selected.sort();
            QCOMPARE(selected, expected);
        }
    }

    // A file that vanished after the preview fails its step; the rest are renamed, then rolled back.
    void failed_rename_rolls_back()
    {
        const QString folder = work.filePath(QStringLiteral("rollback"));
        make_stamped_jpegs(folder, 5, QDateTime(QDate(2022, 3, 4), QTime(9, 0), Qt::UTC), 60);
        auto app = open_window();
        MessageBoxAnswerer answers;
        select_folder(*app, folder);
        preview_through_button(*app);
        QVERIFY(QFile::rename(folder + QStringLiteral("/IMG_0003.jpg"), work.filePath(QStringLiteral("IMG_0003.jpg"))));
        const QStringList names_before = list_names(folder);

        answers.plan({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        wait_run_end(*app);
        QTRY_VERIFY(answers.all_answered());
        // The box and the status name the file, count the outcome and give the next step.
        const QString said = QStringLiteral(
            "IMG_0003.jpg was no longer there. All 4 renames were undone; nothing changed. Preview again.");
        QCOMPARE(answers.shown().last(), QStringLiteral("Warning|") + said);
        QCOMPARE(list_names(folder), names_before);

        const QStringList log = view_lines(*app);
        // One line says what the rollback did.
        const QStringList rollback_lines
            = log.filter(QStringLiteral("Auto-rollback completed: ok 4, skipped 0, failed 0"));
        QVERIFY2(rollback_lines.size() == 1, qPrintable(log.join(u'\n')));
        const qsizetype at = log.indexOf(rollback_lines.first());
        QCOMPARE(log.mid(log.size() - 4, 3), QStringList({QString(), QString(40, u'='), said}));
        QVERIFY(at < log.size() - 4);
        // No line repeats its own prefix, and nothing is said to be skipped: the run was rolled back.
        for (const QString &line : log) {
            QVERIFY2(!line.contains(QStringLiteral("completed: Auto-rollback")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("skipped:")), qPrintable(line));
        }
        QVERIFY(log.filter(QStringLiteral("Error: file not found: IMG_0003.jpg")).size() >= 1);
        QCOMPARE(app->statusBar()->currentMessage(), said);
        // The bar shows the outcome as after a Stop.
        QCOMPARE(app->log()->progress_bar()->text(), QStringLiteral("Failed: nothing changed"));
        QCOMPARE(app->log()->progress_bar()->value(), 0);
        QVERIFY(Peer::state(*app).last_rename_actions.isEmpty());
        QVERIFY(!app->preview()->undo_button()->isEnabled());
        QVERIFY(!app->preview()->confirm_button()->isEnabled());
        QVERIFY(app->preview()->preview_button()->isEnabled());
        QVERIFY(!app->preview()->start_button()->isEnabled());
    }

    // Closing mid-rename stops the run between two steps, waits for it and then closes; the undo
    // log is complete and closed, and the command-line tool restores every name from it.
    void close_during_rename()
    {
        const QString folder = copy_folder(stamped_template, QStringLiteral("close"), 200);
        const QStringList original_names = list_names(folder);
        auto app = open_window();
        MessageBoxAnswerer answers;
        select_folder(*app, folder);
        preview_through_button(*app);

        answers.plan({QMessageBox::Yes, QMessageBox::Yes});
        StepGate gate;
        hold_first_step(*app, gate);
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        wait_until_held(*app, gate);
        QVERIFY(!app->close());
        QVERIFY(app->isVisible());
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Stopping rename..."));
        gate.release.release();
        QTRY_VERIFY_WITH_TIMEOUT(!app->isVisible(), RUN_TIMEOUT_MS);
        QVERIFY(!Peer::worker(*app)->isRunning());
        QCOMPARE(answers.shown().size(), 2); // closing asks nothing

        const qsizetype kept = Peer::state(*app).last_rename_actions.size();
        QVERIFY(kept >= 1 && kept < 200);
        const UndoLogFile undo_log = latest_undo_log();
        QCOMPARE(undo_log.path, Peer::state(*app).last_undo_log_path);
        QCOMPARE(qsizetype(undo_log.renames), kept);
        QCOMPARE(undo_log.closing.value(QStringLiteral("type")).toString(), QStringLiteral("meta"));
        QCOMPARE(undo_log.closing.value(QStringLiteral("ops_count")).toInteger(), qint64(kept));
        app.reset();

        const CliResult undo = run_cli({QStringLiteral("undo"), QStringLiteral("--latest"), QStringLiteral("--yes")});
        QVERIFY2(undo.exit_code == 0, undo.err.constData());
        QCOMPARE(list_names(folder), original_names);
    }

    // Camera numbers that begin with "_" in a folder whose label looks like a camera token: after
    // one rename, a second preview from the window changes no name.
    void second_preview_after_rename_changes_nothing()
    {
        const QString folder = work.filePath(QStringLiteral("20160818___R2D2"));
        const QString first = make_image(folder + QStringLiteral("/_DSC0166.JPG"));
        const QString second = make_image(folder + QStringLiteral("/_DSC0167.JPG"));
        make_image(folder + QStringLiteral("/_DSC0168.JPG")); // no capture time: dated by its folder
        QVERIFY(stamp_tags({{first, {QStringLiteral("-DateTimeOriginal=2016:08:18 00:51:20")}},
                            {second, {QStringLiteral("-DateTimeOriginal=2016:08:18 00:52:00")}}}));

        auto app = open_window();
        MessageBoxAnswerer answers;
        select_folder(*app, folder);
        preview_through_button(*app);
        answers.plan({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(app->preview()->start_button(), Qt::LeftButton);
        wait_run_end(*app);
        QTRY_VERIFY(answers.all_answered());
        const QStringList renamed = {QStringLiteral("2016-08-18___001___R2D2___00.51.20___DSC0166.JPG"),
                                     QStringLiteral("2016-08-18___002___R2D2___00.52.00___DSC0167.JPG"),
                                     QStringLiteral("2016-08-18___100___R2D2___DSC0168.JPG")};
        QCOMPARE(list_names(folder), renamed);
        QTest::mouseClick(app->preview()->confirm_button(), Qt::LeftButton);

        // A confirmed run leaves Preview usable for the same selection.
        QVERIFY(app->preview()->preview_button()->isEnabled());
        QTest::mouseClick(app->preview()->preview_button(), Qt::LeftButton);
        wait_run_end(*app);
        QCOMPARE(Peer::state(*app).phase, Phase::Previewed);
        // Nothing to rename: Start is greyed and the status says why, so nobody is asked twice.
        QVERIFY(!app->preview()->start_button()->isEnabled());
        QCOMPARE(app->statusBar()->currentMessage(),
            QStringLiteral("Nothing to rename: every file already has its name."));
        QStringList rows;
        for (const PreviewRow &row : std::as_const(app->preview()->rows()))
            rows << row.original + QStringLiteral(" -> ") + row.new_name;
        QStringList unchanged;
        for (const QString &name : renamed)
            unchanged << name + QStringLiteral(" -> ") + name;
        QCOMPARE(sorted(rows), unchanged);
        QCOMPARE(list_names(folder), renamed);
    }
};

QTEST_MAIN(TestWindowOperations)
#include "test_window_operations.moc"
