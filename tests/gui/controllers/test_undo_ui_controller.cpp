/*
 * Drives the recovery actions of a real main window and checks which folder, log file and message
 * box each one leads to. One window serves all the tests: its folder opener and file dialogs are
 * replaced by callbacks that record the request and return an answer the test has set beforehand.
 * A test first builds a temporary home with logs in it, then sets the answers and triggers an
 * action found by its object name. Message boxes are answered and collected by an object that has
 * to exist before the trigger. The checks compare exact texts, paths and file contents, and the
 * last test performs a real rename and undoes it through its log.
 */
#include "controllers/undo_ui_controller.h"
#include "engine/jobs.h"
#include "job_record.h"
#include "engine/undo_log.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"
#include "message_box_answerer.h"
#include "test_support.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>

#include <memory>

namespace {

// Both dialogs are expected to pass exactly this text, so it closes each expected entry of
// dialog_calls.
const QString LOG_FILTERS = QStringLiteral("Log Files (*.jsonl);;All Files (*)");

// A home folder of its own for one test, so recovery folders never carry over.
struct FreshHome {
    // The folder and its content are deleted when the test ends, while HOME keeps naming it until
    // the next FreshHome is made.
    QTemporaryDir dir;
    // The window is built once, long before these objects, so the checks hold only if the program
    // looks up the home folder when an action runs and not at startup.
    FreshHome() { qputenv("HOME", dir.path().toUtf8()); }
    // Gives a path and creates nothing, so a test can check whether the program made the folder.
    QString recovery() const { return dir.filePath(QStringLiteral("vellamorine_recovery")); }
    QString legacy() const { return dir.filePath(QStringLiteral(".rename_media_undo")); }
};

// Creates a log and, when a time is given, backdates it, because the choice of the latest log
// depends on modification times. Without a valid time the file keeps the moment of writing. A
// failure aborts the whole run, since later comparisons would mean nothing.
QString write_log(const QString &path, const QByteArray &content, const QDateTime &modified = {})
{
    const QString written = write_file(path, content);
    if (modified.isValid()) {
        // Qt sets a file time only on an open file, and ReadWrite opens it without truncating, so
        // the content just written stays.
        QFile file(written);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(modified, QFileDevice::FileModificationTime))
            qFatal("cannot set the time of %s", qPrintable(written));
    }
    return written;
}

// Builds the line with the program's own record and JSON functions, so the logs here follow the
// format that the undo code reads. The newline ends the record, which lets lines be joined with +.
QByteArray rename_line(const QString &old_path, const QString &new_path)
{
    return undo_log_json_line(undo_log_rename_record(old_path, new_path)) + '\n';
}

// A fixed clock for log times: at(0) is 12:00 on 1 May 2024 and at(5) is 12:05. Whole minutes keep
// the order clear even where a file system stores coarse times.
QDateTime at(int minutes)
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0)).addSecs(minutes * 60);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The window outlives the single tests, so whatever a test changes in it or in these
// fields has to be reset in init().
class TestUndoUIController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> app;
    // Folders the window asked to have opened, in order; no file manager is started.
    QStringList opened_folders;
    // What the fake file manager returns. False plays a system that cannot open the folder, which
    // makes the program show the path in a box.
    bool file_manager_answers = true;
    // One entry for each dialog request, its title, start and filters joined by '|', so a single
    // comparison checks all three and the number of dialogs.
    QStringList dialog_calls;
    // The path the open dialog returns; empty means the user cancelled.
    QString open_answer;
    // Default-constructed it means a cancelled save dialog; the tests set its path to choose a
    // file.
    FileDialogs::SaveAnswer save_answer;

    // Finds the action by object name, so it gives null if the name changes in the window.
    QAction *restore_action() const
    {
        return app->findChild<QAction *>(QStringLiteral("undo_from_file_action"));
    }

private slots:
    void initTestCase()
    {
        // Comes before the window is built, so the constructor already runs in the environment set
        // up here.
        isolate_home();
        app = std::make_unique<MainWindow>();
        // The callbacks capture this object and read the answer fields when they are called, so a
        // test can set an answer long after this setup.
        app->open_folder_request = [this](const QString &folder) {
            opened_folders.append(folder);
            return file_manager_answers;
        };
        app->dialogs().open_file_dialog
            = [this](const QString &title, const QString &start, const QString &filters) {
                  dialog_calls.append(QStringList { title, start, filters }.join(QLatin1Char('|')));
                  return open_answer;
              };
        app->dialogs().save_file_dialog
            = [this](const QString &title, const QString &proposed, const QString &filters) {
                  dialog_calls.append(QStringList { title, proposed, filters }.join(QLatin1Char('|')));
                  return save_answer;
              };
    }

    // Runs before each test and before each data row, which keeps recorded calls and answers of
    // one row out of the next.
    void init()
    {
        opened_folders.clear();
        dialog_calls.clear();
        file_manager_answers = true;
        open_answer.clear();
        save_answer = {};
        // A path left by an earlier test would be exported ahead of the logs in the recovery
        // folder.
        Peer::state(*app).last_undo_log_path.clear();
    }

    // Destroys the window while the application object and the fields its callbacks use still
    // exist.
    void cleanupTestCase() { app.reset(); }

    void open_recovery_folder_data()
    {
        QTest::addColumn<QStringList>("legacy_files");
        QTest::addColumn<QStringList>("recovery_files");
        QTest::addColumn<bool>("file_manager_answers");
        QTest::addColumn<QString>("expected"); // "recovery" or "legacy"
        QTest::addColumn<bool>("recovery_exists_after");
        QTest::addColumn<bool>("notice");

        // A name that counts as an undo log: it begins with rename_undo_ and ends in .jsonl.
        const QStringList log { QStringLiteral("rename_undo_20240501_120000.jsonl") };
        QTest::newRow("no log anywhere: created and opened")
            << QStringList() << QStringList() << true << "recovery" << true << false;
        QTest::newRow("legacy logs only: legacy opened, nothing created")
            << log << QStringList() << true << "legacy" << false << false;
        QTest::newRow("logs in both: recovery opened") << log << log << true << "recovery" << true << false;
        // Each of the three names breaks the pattern in its own way: no prefix and wrong ending,
        // right prefix with .json, and right ending with another prefix. If one of them counted,
        // the legacy folder would open instead.
        QTest::newRow("legacy holds no undo logs") << QStringList { QStringLiteral("notes.txt"),
            QStringLiteral("rename_undo_x.json"), QStringLiteral("other_20240501.jsonl") }
                                                   << QStringList() << true << "recovery" << true << false;
        QTest::newRow("file manager refuses: the path is shown")
            << QStringList() << QStringList() << false << "recovery" << true << true;
    }

    // Fills the two folders as the row says, triggers the menu action and checks three effects:
    // the folder opened, whether the recovery folder now exists, and whether a box showed the
    // path.
    void open_recovery_folder()
    {
        QFETCH(QStringList, legacy_files);
        QFETCH(QStringList, recovery_files);
        QFETCH(bool, file_manager_answers);
        QFETCH(QString, expected);
        QFETCH(bool, recovery_exists_after);
        QFETCH(bool, notice);
        FreshHome home;
        // The content holds no rename record, so the legacy row passes only because the file name
        // is enough to count as a log here.
        for (const QString &name : legacy_files)
            write_log(QDir(home.legacy()).filePath(name), "{}\n");
        for (const QString &name : recovery_files)
            write_log(QDir(home.recovery()).filePath(name), "{}\n");
        // The fetched local hides the member of the same name, so this-> is needed to hand the
        // row's value to the callback.
        this->file_manager_answers = file_manager_answers;

        // Has to be in place before the trigger, because a modal box would otherwise hold up the
        // call with nobody to close it.
        MessageBoxAnswerer boxes;
        app->findChild<QAction *>(QStringLiteral("open_undo_dir_action"))->trigger();

        const QString target = expected == QLatin1String("legacy") ? home.legacy() : home.recovery();
        // Comparing the whole list also proves that exactly one folder was opened.
        QCOMPARE(opened_folders, QStringList { target });
        // In the legacy row this expects false: opening the old folder must not create the new one
        // as a side effect.
        QCOMPARE(QFileInfo(home.recovery()).isDir(), recovery_exists_after);
        if (notice) {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].title, QStringLiteral("Notice"));
            QCOMPARE(boxes.seen[0].text, QStringLiteral("Recovery folder:\n") + target);
        } else {
            QVERIFY(boxes.seen.isEmpty());
        }
    }

    // Restore From Log File opens where the logs are: the recovery folder (an earlier version's while
    // only that one holds logs), or the home folder before the first run made one.
    void restore_dialog_starts_where_the_logs_are_data()
    {
        QTest::addColumn<QStringList>("legacy_files");
        QTest::addColumn<QStringList>("recovery_files");
        QTest::addColumn<QString>("expected"); // "recovery", "legacy" or "home"
        const QStringList log { QStringLiteral("rename_undo_20240501_120000.jsonl") };
        QTest::newRow("recovery folder") << QStringList() << log << "recovery";
        QTest::newRow("earlier version's logs only") << log << QStringList() << "legacy";
        QTest::newRow("logs in both") << log << log << "recovery";
        QTest::newRow("no recovery folder yet") << QStringList() << QStringList() << "home";
    }

    void restore_dialog_starts_where_the_logs_are()
    {
        QFETCH(QStringList, legacy_files);
        QFETCH(QStringList, recovery_files);
        QFETCH(QString, expected);
        FreshHome home;
        for (const QString &name : legacy_files)
            write_log(QDir(home.legacy()).filePath(name), "{}\n");
        for (const QString &name : recovery_files)
            write_log(QDir(home.recovery()).filePath(name), "{}\n");
        // The log files appeared after the window was built, so its actions are brought up to date
        // first; a disabled QAction ignores trigger().
        Peer::update_controls(*app);
        restore_action()->trigger();
        // Without any log the row says "home" and the dialog is expected to start in the temporary
        // home itself.
        const QString start = expected == QLatin1String("recovery") ? home.recovery()
            : expected == QLatin1String("legacy")                   ? home.legacy()
                                                                    : home.dir.path();
        // The open answer is still empty, so the dialog counts as cancelled and the recorded
        // request is all there is to check.
        QCOMPARE(dialog_calls, QStringList { QStringLiteral("Select Recovery Log File|%1|").arg(start) + LOG_FILTERS });
        // Looking never makes a folder.
        QCOMPARE(QFileInfo(home.recovery()).exists(), !recovery_files.isEmpty());
    }

    void latest_log_data()
    {
        // The part after '@' goes through at(), so a higher number means a newer file.
        QTest::addColumn<QStringList>("files"); // "folder/name@minutes"
        QTest::addColumn<QString>("expected"); // "folder/name" or ""

        // In the recovery folder b at minute 5 beats c at 3 and a at 1. The legacy log d at 9 is
        // the newest of all and still loses, because the legacy folder counts only when the
        // recovery folder has no log.
        QTest::newRow("newest of the recovery folder, before a newer legacy log")
            << QStringList { "recovery/rename_undo_a.jsonl@1", "recovery/rename_undo_b.jsonl@5",
                   "recovery/rename_undo_c.jsonl@3", "legacy/rename_undo_d.jsonl@9" }
            << "recovery/rename_undo_b.jsonl";
        // The three decoys carry minute 9 and would win on time. They are left out for the .bak
        // ending, the missing prefix and the upper-case .JSONL, so the name match is
        // case-sensitive here, unlike the check of an export name.
        QTest::newRow("files that are no undo logs do not count")
            << QStringList { "recovery/rename_undo_a.jsonl@1", "recovery/rename_undo_b.jsonl.bak@9",
                   "recovery/other.jsonl@9", "recovery/rename_undo_c.JSONL@9" }
            << "recovery/rename_undo_a.jsonl";
        // The recovery folder exists but holds no log, so its mere existence must not stop the
        // search from going on to the legacy folder.
        QTest::newRow("empty recovery folder: legacy log") << QStringList { "recovery/readme.txt@1",
            "legacy/rename_undo_a.jsonl@1" } << "legacy/rename_undo_a.jsonl";
        QTest::newRow("no log anywhere") << QStringList { "recovery/readme.txt@1" } << "";
    }

    void latest_log()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        FreshHome home;
        // Any entry that does not begin with legacy/ is placed in the recovery folder, so a
        // misspelt folder in a row would go unnoticed.
        const auto folder_of = [&home](const QString &entry) {
            return entry.startsWith(QLatin1String("legacy/")) ? home.legacy() : home.recovery();
        };
        for (const QString &entry : files) {
            // For "recovery/rename_undo_b.jsonl@5" the first section gives "rename_undo_b.jsonl@5"
            // and the second cuts it to "rename_undo_b.jsonl"; the number 5 is read from the part
            // after '@' below.
            const QString name = entry.section(QLatin1Char('/'), 1).section(QLatin1Char('@'), 0, 0);
            write_log(
                QDir(folder_of(entry)).filePath(name), "{}\n", at(entry.section(QLatin1Char('@'), 1).toInt()));
        }
        // QString treats null and empty as equal, so this matches whichever of the two the search
        // returns when it finds nothing.
        const QString expected_path = expected.isEmpty()
            ? QString()
            : QDir(folder_of(expected)).filePath(expected.section(QLatin1Char('/'), 1));
        QCOMPARE(app->undo_controller()->find_latest_undo_log_path(), expected_path);
    }

    // Both sources come up empty, the remembered path and the folders of the new home. The notice
    // has to come before any save dialog, so the user is not asked to name a file for nothing.
    void export_without_any_log()
    {
        FreshHome home;
        // A stale path of a rename run whose log has gone counts as none.
        Peer::state(*app).last_undo_log_path = home.dir.filePath(QStringLiteral("gone.jsonl"));
        MessageBoxAnswerer boxes;
        app->findChild<QAction *>(QStringLiteral("export_undo_action"))->trigger();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Notice"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("No recovery log found to export."));
        QVERIFY(dialog_calls.isEmpty());
    }

    void export_latest_log_data()
    {
        // The name picked in the save dialog, against the name the export is really expected to
        // write.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow(".txt becomes .jsonl") << "export.txt"
                                             << "export.jsonl";
        QTest::newRow(".JSONL is kept") << "export.JSONL"
                                        << "export.JSONL";
        QTest::newRow("no extension gets one") << "export"
                                               << "export.jsonl";
        QTest::newRow("only the last extension is replaced") << "run.2024.txt"
                                                             << "run.2024.jsonl";
        // The dot opens the name and leaves nothing before it, so .jsonl is appended; treating
        // .backup as an extension would leave a file called just .jsonl.
        QTest::newRow("a leading dot is no extension") << ".backup"
                                                       << ".backup.jsonl";
        // The chosen name is kept as it is, so the save dialog has already dealt with replacing it
        // and no second question may appear.
        QTest::newRow("an existing file is replaced") << "existing.jsonl"
                                                      << "existing.jsonl";
    }

    // Puts an older and a newer log in the recovery folder, exports through the menu and checks
    // that the copy has the newer one's bytes, time and permissions under the corrected name.
    void export_latest_log()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        FreshHome home;
        // The meta line is spaced by hand, so the comparison would show it if the export parsed
        // and rewrote the log instead of copying it byte for byte.
        const QByteArray content = rename_line("/p/a.jpg", "/p/b.jpg") + "{\"type\": \"meta\"}\n";
        write_log(QDir(home.recovery()).filePath("rename_undo_1.jsonl"), "old\n", at(1));
        const QString newer
            = write_log(QDir(home.recovery()).filePath("rename_undo_2.jsonl"), content, at(2));
        // Set explicitly because the umask would otherwise decide the mode; the copy must end up
        // readable and writable for the owner alone.
        QFile::setPermissions(newer, QFile::ReadOwner | QFile::WriteOwner);
        const QString target_folder = home.dir.filePath(QStringLiteral("exports"));
        QDir().mkpath(target_folder);
        // Longer than the log on purpose: an export that wrote over the file without truncating it
        // would leave a tail of the old text.
        write_file(QDir(target_folder).filePath(QStringLiteral("existing.jsonl")),
            "previous content, longer than the log\n");
        save_answer.path = QDir(target_folder).filePath(chosen);

        MessageBoxAnswerer boxes;
        app->findChild<QAction *>(QStringLiteral("export_undo_action"))->trigger();

        QCOMPARE(dialog_calls,
            QStringList { QStringLiteral("Export Recovery Log|rename_undo_2.jsonl|") + LOG_FILTERS });
        const QString destination = QDir(target_folder).filePath(written);
        QCOMPARE(read_all(destination), content);
        // The copy keeps the log's own time, 12:02, and not the time of the export, so sorting by
        // time still works on exported logs.
        QCOMPARE(QFileInfo(destination).lastModified(), at(2));
        // The "User" bits only mirror the owner's for the user running the test.
        const QFile::Permissions user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QCOMPARE(QFileInfo(destination).permissions() & ~user, QFile::ReadOwner | QFile::WriteOwner);
        // When the extension was changed, nothing may be left under the name first chosen.
        if (written != chosen)
            QVERIFY(!QFileInfo::exists(save_answer.path));
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Success"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Recovery log exported to:\n") + destination);
    }

    // "old.txt" becomes "old.jsonl": a file of that name was never confirmed in the dialog, so it is
    // replaced only after a Yes.
    void export_asks_before_replacing_under_the_changed_name_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("No keeps the file") << "No";
        QTest::newRow("Yes replaces it") << "Yes";
    }

    void export_asks_before_replacing_under_the_changed_name()
    {
        QFETCH(QString, answer);
        FreshHome home;
        // The log lies outside the recovery folder, so it can be found only through the remembered
        // path.
        Peer::state(*app).last_undo_log_path
            = write_log(home.dir.filePath(QStringLiteral("rename_undo_1.jsonl")), "log\n");
        const QString existing = write_file(home.dir.filePath(QStringLiteral("out/old.jsonl")), "keep me\n");
        save_answer.path = home.dir.filePath(QStringLiteral("out/old.txt"));

        // The first answer goes to the replace question, the second to the Success box that
        // follows a Yes.
        MessageBoxAnswerer boxes({ answer, QString() });
        app->findChild<QAction *>(QStringLiteral("export_undo_action"))->trigger();

        // value(0) gives an empty record when no box appeared, so the comparison fails with a
        // message instead of reading past the end of the list.
        QCOMPARE(boxes.seen.value(0).title, QStringLiteral("Notice"));
        QCOMPARE(boxes.seen.value(0).text, QStringLiteral("old.jsonl already exists. Replace it?"));
        const bool replaced = answer == QLatin1String("Yes");
        QCOMPARE(read_all(existing), replaced ? QByteArray("log\n") : QByteArray("keep me\n"));
        QCOMPARE(boxes.titles().mid(1), replaced ? QStringList { QStringLiteral("Success") } : QStringList());
        // Rules out a file under the unconfirmed old.txt as well as a leftover temporary file,
        // after either answer.
        QCOMPARE(list_names(home.dir.filePath(QStringLiteral("out"))),
            QStringList { QStringLiteral("old.jsonl") });
    }

    // Three attempts on the same remembered log: cancelled, failed and successful. Each block has
    // its own box collector, so its count starts at zero.
    void export_prefers_the_last_run_and_reports_failures()
    {
        FreshHome home;
        // This log is eight minutes newer than that of the last run, so choosing by time alone
        // would export the wrong one.
        write_log(QDir(home.recovery()).filePath("rename_undo_9.jsonl"), "newest on disk\n", at(9));
        Peer::state(*app).last_undo_log_path
            = write_log(home.dir.filePath(QStringLiteral("run/rename_undo_1.jsonl")), "this run\n", at(1));

        // Cancelled: nothing written, nothing shown.
        {
            MessageBoxAnswerer boxes;
            app->findChild<QAction *>(QStringLiteral("export_undo_action"))->trigger();
            QVERIFY(boxes.seen.isEmpty());
            // The second field is the proposed name, which shows that the last run's log was
            // picked even though the dialog was cancelled.
            QCOMPARE(
                dialog_calls.last().section(QLatin1Char('|'), 1, 1), QStringLiteral("rename_undo_1.jsonl"));
        }
        // A folder that does not exist: an error, and no file anywhere.
        save_answer.path = home.dir.filePath(QStringLiteral("missing/out.jsonl"));
        {
            MessageBoxAnswerer boxes;
            app->findChild<QAction *>(QStringLiteral("export_undo_action"))->trigger();
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].title, QStringLiteral("Error"));
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
            QVERIFY2(boxes.seen[0].text.startsWith(QStringLiteral("Export failed:\n")),
                qPrintable(boxes.seen[0].text));
            // Some reason has to follow the heading; the wording comes from the system and is not
            // compared.
            QVERIFY(boxes.seen[0].text.size() > QStringLiteral("Export failed:\n").size());
            QVERIFY(!QFileInfo::exists(home.dir.filePath(QStringLiteral("missing"))));
        }
        // The cancelled and the failed attempt must not have dropped the remembered log: the
        // content expected here is still that of the last run.
        save_answer.path = home.dir.filePath(QStringLiteral("out.jsonl"));
        {
            MessageBoxAnswerer boxes;
            app->findChild<QAction *>(QStringLiteral("export_undo_action"))->trigger();
            QCOMPARE(boxes.titles(), QStringList { QStringLiteral("Success") });
            QCOMPARE(read_all(save_answer.path), QByteArray("this run\n"));
        }
    }

    void restore_checks_the_log_data()
    {
        QTest::addColumn<QByteArray>("content"); // "{dir}" stands for the test's folder; "-" for no file
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text"); // "{log}" stands for the log's path

        // Two good records whose new names, b.jpg and d.jpg, are the files the test creates, so
        // both steps can be undone.
        const QByteArray two
            = rename_line("{dir}/a.jpg", "{dir}/b.jpg") + rename_line("{dir}/c.jpg", "{dir}/d.jpg");
        const QString notice = QStringLiteral("Notice");
        // %1 occurs twice and arg(2) fills both places; {dir} and {log} stay until the test knows
        // its temporary paths.
        const QString question = QStringLiteral("Confirm Recovery");
        // The log names no start, so the question names the run by its folder and steps.
        const QString recover
            = QStringLiteral("Undo the run of an unknown time in {dir} (%1 steps).\n\n"
                             "Recover %1 renames using the log file:\n\n{log}\n\nContinue?");
        // The closing record says the run took its renames back itself, so replaying the three
        // records would be wrong and the log is refused.
        QTest::newRow("rolled back after many renames") << two + rename_line("{dir}/e.jpg", "{dir}/f.jpg")
                + R"({"error_count": 1, "rolled_back": true, "ops_count": 3, "type": "meta"})"
                  "\n" << notice << "This log indicates the rename was rolled back automatically.";
        // Splits the pair at its first newline and puts a line with an unclosed string between the
        // records. The reader has to skip that line and go on, which leaves 2 renames.
        QTest::newRow("two good records and a garbled line") << two.left(two.indexOf('\n') + 1)
                + "{\"type\": \"rename\", \"old\": \"{dir}/x\n"
                + two.mid(two.indexOf('\n') + 1) << question << recover.arg(2);
        // As left by a program that died while writing: the partial record is dropped and the 2
        // complete ones remain usable.
        QTest::newRow("a cut-off last line")
            << two + "{\"type\": \"rename\", \"ol" << question << recover.arg(2);
        QTest::newRow("closing record without a rollback") << two
                + R"({"error_count": 0, "rolled_back": false, "ops_count": 2, "type": "meta"})"
                  "\n" << question << recover.arg(2);
        // Only the second record counts, so the question uses the singular forms, "1 step" and "1
        // rename".
        QTest::newRow("an empty new name is ignored")
            << rename_line("{dir}/a.jpg", "") + rename_line("{dir}/c.jpg", "{dir}/d.jpg") << question
            << QStringLiteral("Undo the run of an unknown time in {dir} (1 step).\n\nRecover 1 rename using "
                              "the log file:\n\n{log}\n\nContinue?");
        QTest::newRow("only empty new names")
            << rename_line("{dir}/a.jpg", "") << notice << "No recovery actions found in this log.";
        QTest::newRow("empty file") << QByteArray() << notice << "No recovery actions found in this log.";
        QTest::newRow("not a log at all") << QByteArray("\x89PNG\r\n\x1a\n\xff\xfe", 10) << notice
                                          << "No recovery actions found in this log.";
        // The rename_failed record names the same pair as the rename before it and cancels it, so
        // no step is left. The text differs from that for a log without any records.
        QTest::newRow("every rename failed")
            << rename_line("{dir}/x.jpg", "{dir}/y.jpg")
                + R"({"type": "rename_failed", "old": "{dir}/x.jpg", "new": "{dir}/y.jpg"})" "\n"
            << notice << "Nothing to undo: this run renamed no file.";
        QTest::newRow("file gone") << QByteArray("-") << notice << "File not found.";
        QTest::newRow("a folder in the log's place")
            << QByteArray("/") << notice << "Not a regular file: {log}";
        // The record is valid, but gone.jpg is never created, so the run is refused before any
        // question is asked.
        QTest::newRow("no step's file is there")
            << rename_line("{dir}/x.jpg", "{dir}/gone.jpg") << notice
            << "Nothing can be undone in the run of an unknown time in {dir} (1 step): no file it renamed is "
               "under its new name.";
    }

    // Every row expects exactly one box, either a notice that refuses the log or the question,
    // which is answered with No. The folder is compared before and after to show that neither way
    // touches a file.
    void restore_checks_the_log()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, title);
        QFETCH(QString, text);
        FreshHome home;
        const QString folder = home.dir.filePath(QStringLiteral("photos"));
        write_file(QDir(folder).filePath(QStringLiteral("b.jpg")), "b");
        write_file(QDir(folder).filePath(QStringLiteral("d.jpg")), "d");
        const QStringList before = folder_state(folder);
        const QString log_path = home.dir.filePath(QStringLiteral("picked.jsonl"));
        // A folder is made at the log's path for "/", nothing at all for "-"; other content is
        // written with the real folder in place of {dir}.
        if (content == "/")
            QVERIFY(QDir().mkpath(log_path));
        else if (content != "-")
            write_log(log_path, QByteArray(content).replace("{dir}", folder.toUtf8()));
        open_answer = log_path;
        Peer::update_controls(*app);
        QVERIFY(restore_action()->isEnabled());

        MessageBoxAnswerer boxes({ QStringLiteral("No") });
        restore_action()->trigger();

        QCOMPARE(dialog_calls,
            QStringList { QStringLiteral("Select Recovery Log File|%1|").arg(home.dir.path()) + LOG_FILTERS });
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, title);
        QCOMPARE(boxes.seen[0].text,
            QString(text)
                .replace(QStringLiteral("{log}"), log_path)
                .replace(QStringLiteral("{dir}"), folder));
        if (title == QLatin1String("Confirm Recovery"))
            QVERIFY(boxes.seen[0].buttons.contains(QStringLiteral("Yes")));
        // Declined or refused: no undo starts and no file moves.
        QVERIFY(!app->is_worker_running());
        QCOMPARE(folder_state(folder), before);
    }

    // init() has emptied the open answer, so the dialog opens once and the action ends there
    // without a box.
    void restore_cancelled_dialog_does_nothing()
    {
        MessageBoxAnswerer boxes;
        restore_action()->trigger();
        QCOMPARE(dialog_calls.size(), 1);
        QVERIFY(boxes.seen.isEmpty());
    }

    // A real rename run of camera files, then its log replayed from the Recovery menu.
    void replaying_a_real_log_restores_the_names()
    {
        FreshHome home;
        const QString corpus = corpus_dir();
        // The sample files are optional, so a machine without them skips the test instead of
        // failing it.
        if (corpus.isEmpty())
            QSKIP("the camera file corpus is not available");
        // The name begins with a date and three underscores, the form the folder-date fallback
        // needs for files without a capture time.
        const QString folder = home.dir.filePath(QStringLiteral("20240501___Trip"));
        QDir().mkpath(folder);
        for (const QString &name :
            { QStringLiteral("exiftool/Apple.jpg"), QStringLiteral("exiftool/Google.jpg"),
                QStringLiteral("exif-samples/Canon_40D.jpg"), QStringLiteral("nom-exif/meta.mov") }) {
            const QString source = QDir(corpus).filePath(name);
            QVERIFY2(
                QFile::copy(source, QDir(folder).filePath(QFileInfo(source).fileName())), qPrintable(source));
        }
        // The names alone tell when the undo has finished its work; the fuller state is compared
        // once at the end.
        const QStringList before = list_names(folder);
        const QStringList content_before = folder_state(folder);

        JobRecord record;
        // Runs the rename directly, without the window, so the log is the only link between this
        // run and the undo below.
        const RenameResult rename = run_rename({ { folder } }, record);
        QVERIFY2(rename.end.success, qPrintable(rename.end.outcome));
        // At least three of the four copies must have been renamed, so the replay covers several
        // records.
        QVERIFY(rename.actions.size() >= 3);
        QVERIFY(list_names(folder) != before);
        QVERIFY(QFileInfo(rename.undo_log_path).isFile());

        open_answer = rename.undo_log_path;
        Peer::update_controls(*app);
        MessageBoxAnswerer boxes({ QStringLiteral("Yes") });
        restore_action()->trigger();
        QCOMPARE(boxes.titles(), QStringList { QStringLiteral("Confirm Recovery") });
        QVERIFY(
            boxes.seen[0].text.contains(QStringLiteral("\n\nRecover %1 renames").arg(rename.actions.size())));

        // The undo goes on in a worker after trigger() returns, and these macros keep the event
        // loop turning while they wait. The names can be back before the worker has ended, so its
        // end is awaited too before the final comparison.
        QTRY_COMPARE_WITH_TIMEOUT(list_names(folder), before, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->is_worker_running(), 30000);
        QCOMPARE(folder_state(folder), content_before);
    }
};

// The test class has Q_OBJECT inside a .cpp file, so the generated .moc has to be included after
// it or the program would not link.
QTEST_MAIN(TestUndoUIController)
#include "test_undo_ui_controller.moc"
