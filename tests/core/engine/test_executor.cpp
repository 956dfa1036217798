/*
 * Runs RenameExecutor on real files in temporary folders and checks the steps it reports, the undo
 * log read back from disk and the names and contents left behind. A typical test writes small
 * files, turns "A>B" entries into operations, hands a Harness to the executor and compares the
 * result. The Harness is the executor's callback object: it is asked to log a step before the
 * rename and told about it afterwards, so it can check that order. The same program also serves as
 * the child of the kill test: main picks that mode from an environment variable and the child ends
 * itself with SIGKILL half way.
 */
#include "engine/executor.h"
#include "engine/planner.h"
#include "engine/rollback.h"
#include "naming/rules.h"
#include "engine/safe_rename.h"
#include "engine/undo_log.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

using ProcessedList = QList<std::pair<int, int>>;

const QString kTempPattern = QStringLiteral("^__renametmp__\\d+\\.jpg$");

// Files named as given, each holding its own name.
void create_files(const QString &folder, const QStringList &names)
{
    // The content travels with the file through each rename, so a final state of "B.jpg=A.jpg"
    // means that the file now called B.jpg started as A.jpg.
    for (const QString &name : names)
        write_file(QDir(folder).filePath(name), name.toUtf8());
}

// "A>B" entries to operations in one folder.
QList<RenameOp> make_ops(const QString &folder, const QStringList &plan)
{
    // The operations keep the order of the plan, and nothing is read from disk here, so a source
    // may be removed or replaced between this call and the run.
    QList<RenameOp> ops;
    int index = 1;
    for (const QString &entry : plan) {
        // Each entry needs exactly this form: without a '>' the list has one element and
        // ends.at(1) is out of range.
        const QStringList ends = entry.split(u'>');
        const QString src = QDir(folder).filePath(ends.at(0));
        // The index text is the position in the plan, counted from 1 and padded to three digits:
        // the first entry gets "001", the twelfth "012". The device and inode of the source are
        // not filled in; source_changed_since_preview sets them itself.
        ops.append(RenameOp { naming::norm_path(src), QStringLiteral("%1").arg(index++, 3, 10, QChar(u'0')),
            src, QDir(folder).filePath(ends.at(1)) });
    }
    return ops;
}

// Numbers run from 1 and are unique within this process only, which is enough because the child
// process does not use Harness.
int next_log_folder()
{
    static int counter = 0;
    return ++counter;
}

// Plays the rename job's part: writes each step to an undo log before it is made, records made
// steps, collects what is reported, and notes any step written late or reported unlogged.
struct Harness final : ExecutorReport {
    QString folder;
    // Full old and new paths in the order the renames were made, temporary steps included. It has
    // the type that load_actions returns, so the two can be compared directly.
    ActionList steps;
    // Raw text of each event; tests pass it through unstamped() before comparing.
    QStringList lines;
    // The (done, total) pairs exactly as reported, in order, so a test can check the whole
    // sequence or just the last pair.
    QList<std::pair<int, int>> processed;
    // Once set it stays set, so one check at the end of a run covers all its steps.
    bool log_was_late = false;
    // Left empty, it means that no stop is requested.
    std::function<bool()> cancel;
    int fail_log_at = 0; // the n-th step cannot be written to the log (0: never)
    // Counts the steps offered to the log, the refused one included. If the run ends at the
    // refusal, it equals fail_log_at.
    int logged = 0;
    UndoLogManager undo_log;

    // Each harness logs into a folder of its own: two logs opened in the same second would
    // otherwise share one file.
    explicit Harness(const QString &dir)
        : folder(dir)
        , undo_log({}, {}, QStringLiteral("recovery_%1").arg(next_log_folder()))
    {
        // A constructor cannot report a failed check to Qt Test, and without an open log the later
        // comparisons mean nothing, so the whole process ends here.
        if (!undo_log.prepare())
            qFatal("cannot open the undo log");
    }

    // Tests cancel first because calling an empty std::function throws.
    bool stop_requested() const override { return cancel && cancel(); }
    void log(const LogEvent &event) override { lines << event.text(); }
    // QFileInfo::exists follows links, so a dangling link counts as absent here. Renaming one, as
    // source_changed_since_preview does with L.jpg, sets log_was_late; that test does not look at
    // the flag.
    bool write_step(const UndoStep &step, QString *error) override
    {
        // Written before the rename: the file is still under its old name.
        if (!QFileInfo::exists(step.old_path) || QFileInfo::exists(step.new_path))
            log_was_late = true;
        // The counter goes up before the comparison, so steps are numbered from 1 and the default
        // of 0 matches none of them. The error text set here turns up in the message that
        // log_write_fails expects.
        if (++logged == fail_log_at) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        // A refused step returns earlier and so leaves no record, which lets the tests demand that
        // the log and the made steps are equal.
        return undo_log.append_record(undo_log_rename_record(step.old_path, step.new_path), error);
    }
    // The log is read back through its path after each rename, and its last record must be this
    // very step. A record that was missing, or followed by another one, sets log_was_late.
    void step_made(const UndoStep &step, const StampedRename &) override
    {
        steps.append({ step.old_path, step.new_path });
        const ActionList on_disk = UndoLogManager::load_actions(undo_log.path());
        if (on_disk.isEmpty() || on_disk.last() != step.pair())
            log_was_late = true;
    }
    void files_done(int done, int total) override { processed.append({ done, total }); }

    // Steps as "old>new" names, with every temporary name written T.
    QStringList step_names() const
    {
        // Only base names are compared, since the folder differs on each run. A step that parks
        // A.jpg under a temporary name becomes "A.jpg>T", and the one that brings it back
        // "T>B.jpg".
        static const QRegularExpression temp(kTempPattern);
        QStringList names;
        for (const auto &[old_path, new_path] : steps) {
            const auto shown = [](const QString &path) {
                const QString name = naming::base_name(path);
                return temp.match(name).hasMatch() ? QStringLiteral("T") : name;
            };
            names << shown(old_path) + u'>' + shown(new_path);
        }
        return names;
    }
};

// Child mode of the kill test: renames 20 files, and kills itself right after the tenth rename,
// with the log never forced to disk.
int run_child_and_die()
{
    // The variable both selects this mode and carries the folder to work in. The return values 2
    // and 3 are normal exits, so the parent's check for a crash exit fails on either of them.
    const QString folder = qEnvironmentVariable("VELLAMORINE_EXECUTOR_CHILD");
    UndoLogManager undo_log;
    if (!undo_log.prepare())
        return 2;
    // The parent can learn the log's path only from this output. It must be flushed before the
    // first rename: stdout is a pipe here and thus buffered, and SIGKILL discards what is still in
    // the buffer.
    fprintf(stdout, "%s\n", undo_log.path().toUtf8().constData());
    fflush(stdout);
    QList<RenameOp> ops;
    // No target is another operation's source, so no operation waits for another, and the parent
    // can expect a0.jpg to a9.jpg to be the ones renamed.
    for (int i = 0; i < 20; ++i) {
        const QString src = QDir(folder).filePath(QStringLiteral("a%1.jpg").arg(i));
        ops.append(RenameOp{src, QString(), src, QDir(folder).filePath(QStringLiteral("b%1.jpg").arg(i))});
    }
    // A bare report without the checks of Harness. It only appends records to the log and counts
    // the steps that were made.
    struct Dying final : ExecutorReport {
        UndoLogManager &undo_log;
        int steps = 0;
        explicit Dying(UndoLogManager &log)
            : undo_log(log)
        {
        }
        bool stop_requested() const override { return false; }
        void log(const LogEvent &) override { }
        bool write_step(const UndoStep &step, QString *error) override
        {
            return undo_log.append_record(undo_log_rename_record(step.old_path, step.new_path), error);
        }
        void step_made(const UndoStep &, const StampedRename &) override
        {
            // This runs after the tenth rename, whose record was appended before it, so ten
            // records and ten renamed files must match. SIGKILL cannot be caught: no destructor
            // runs and no buffer held by the process is written out.
            if (++steps == 10)
                ::kill(::getpid(), SIGKILL);
        }
        void files_done(int, int) override { }
    } dying(undo_log);
    RenameExecutor executor(dying);
    executor.execute_ops(ops, 20, 0);
    // Reached only if the kill did not happen.
    return 3;
}

} // namespace

// Qt Test calls each private slot as a test, once for each row of the slot with the same name plus
// _data where there is one. Each test builds its own folder and Harness; what they share is the
// counter for log folders and the rename observer, which the test that sets it must clear again.
class TestExecutor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, thus before the first Harness opens its log.
    void initTestCase() { isolate_home(); }

    void worked_examples_data()
    {
        // A row gives the files, the plan, the steps in the order they must be made, the number of
        // files renamed and the final "name=content" list. Steps and files are counted apart,
        // because a parked file takes two steps.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<QStringList>("expected_steps");
        QTest::addColumn<int>("renamed");
        QTest::addColumn<QStringList>("final_state");

        // C.jpg is free, so B.jpg moves first and thereby frees the name that A.jpg needs.
        QTest::newRow("chain, free end")
            << QStringList{QStringLiteral("A.jpg"), QStringLiteral("B.jpg")}
            << QStringList{QStringLiteral("B.jpg>C.jpg"), QStringLiteral("A.jpg>B.jpg")}
            << QStringList{QStringLiteral("B.jpg>C.jpg"), QStringLiteral("A.jpg>B.jpg")} << 2
            << QStringList{QStringLiteral("B.jpg=A.jpg"), QStringLiteral("C.jpg=B.jpg")};
        // Listed in the reverse of the order that works. Only C.jpg>D.jpg has a free target at the
        // start; it frees C.jpg for B.jpg, which in turn frees B.jpg for A.jpg. Running the plan
        // as listed would meet a taken name at once.
        QTest::newRow("longer chain in plan order, last link first")
            << QStringList{QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg")}
            << QStringList{QStringLiteral("A.jpg>B.jpg"), QStringLiteral("B.jpg>C.jpg"), QStringLiteral("C.jpg>D.jpg")}
            << QStringList{QStringLiteral("C.jpg>D.jpg"), QStringLiteral("B.jpg>C.jpg"), QStringLiteral("A.jpg>B.jpg")} << 3
            << QStringList{QStringLiteral("B.jpg=A.jpg"), QStringLiteral("C.jpg=B.jpg"), QStringLiteral("D.jpg=C.jpg")};
        // Neither target is free, so one file has to step aside: A.jpg is parked, B.jpg takes its
        // name, and the parked file goes to B.jpg. That makes three steps but two renamed files.
        QTest::newRow("swap")
            << QStringList{QStringLiteral("A.jpg"), QStringLiteral("B.jpg")}
            << QStringList{QStringLiteral("A.jpg>B.jpg"), QStringLiteral("B.jpg>A.jpg")}
            << QStringList{QStringLiteral("A.jpg>T"), QStringLiteral("B.jpg>A.jpg"), QStringLiteral("T>B.jpg")} << 2
            << QStringList{QStringLiteral("A.jpg=B.jpg"), QStringLiteral("B.jpg=A.jpg")};
        // One park is enough for a cycle of any length. With A.jpg out of the way, C.jpg can go to
        // A.jpg, then B.jpg to C.jpg, and the parked file ends at B.jpg: four steps for three
        // files.
        QTest::newRow("three-file cycle")
            << QStringList{QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg")}
            << QStringList{QStringLiteral("A.jpg>B.jpg"), QStringLiteral("B.jpg>C.jpg"), QStringLiteral("C.jpg>A.jpg")}
            << QStringList{QStringLiteral("A.jpg>T"), QStringLiteral("C.jpg>A.jpg"), QStringLiteral("B.jpg>C.jpg"),
                           QStringLiteral("T>B.jpg")}
            << 3 << QStringList{QStringLiteral("A.jpg=C.jpg"), QStringLiteral("B.jpg=A.jpg"), QStringLiteral("C.jpg=B.jpg")};
        // X.jpg is not a source in the plan, so waiting would not free its name. With the default
        // options the operation gets a suffixed name instead, and X.jpg keeps its content.
        QTest::newRow("target held by a file outside the plan")
            << QStringList{QStringLiteral("A.jpg"), QStringLiteral("X.jpg")} << QStringList{QStringLiteral("A.jpg>X.jpg")}
            << QStringList{QStringLiteral("A.jpg>X__DUP1.jpg")} << 1
            << QStringList{QStringLiteral("X.jpg=X.jpg"), QStringLiteral("X__DUP1.jpg=A.jpg")};
        // The operation with a free target runs first although it is listed last; the cycle is
        // broken only after that.
        QTest::newRow("chain into a swap")
            << QStringList{QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg")}
            << QStringList{QStringLiteral("A.jpg>B.jpg"), QStringLiteral("B.jpg>A.jpg"), QStringLiteral("C.jpg>D.jpg")}
            << QStringList{QStringLiteral("C.jpg>D.jpg"), QStringLiteral("A.jpg>T"), QStringLiteral("B.jpg>A.jpg"),
                           QStringLiteral("T>B.jpg")}
            << 3 << QStringList{QStringLiteral("A.jpg=B.jpg"), QStringLiteral("B.jpg=A.jpg"), QStringLiteral("D.jpg=C.jpg")};
    }

    void worked_examples()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, plan);
        QFETCH(QStringList, expected_steps);
        QFETCH(int, renamed);
        QFETCH(QStringList, final_state);
        QTemporaryDir dir;
        create_files(dir.path(), files);
        QList<RenameOp> ops = make_ops(dir.path(), plan);
        Harness harness(dir.path());
        RenameExecutor executor(harness);
        // The total equals the number of operations and no file is without action, so progress
        // starts from zero.
        const ExecutionResult result = executor.execute_ops(ops, ops.size(), 0);

        QVERIFY(result.success);
        QCOMPARE(result.error_count, 0);
        QCOMPARE(result.processed_count, renamed);
        QCOMPARE(harness.step_names(), expected_steps);
        QCOMPARE(folder_state(dir.path()), final_state);
        // Progress counts operations, not steps: the three-file cycle takes four steps and still
        // ends at (3, 3).
        QCOMPARE(harness.processed.last(), std::make_pair(int(ops.size()), int(ops.size())));
        // Every step reached the undo log before its rename was made.
        QVERIFY(!harness.log_was_late);
        // Equal in content and order, temporary steps included.
        QCOMPARE(UndoLogManager::load_actions(harness.undo_log.path()), harness.steps);
    }

    // The log lines of a swap, and the parked operation keeps its index text.
    void swap_log_lines()
    {
        QTemporaryDir dir;
        create_files(dir.path(), {QStringLiteral("A.jpg"), QStringLiteral("B.jpg")});
        QList<RenameOp> ops = make_ops(dir.path(), {QStringLiteral("A.jpg>B.jpg"), QStringLiteral("B.jpg>A.jpg")});
        // With no index text, the line for B.jpg must lack the "[index ...]" part, while the first
        // operation still shows 001 after its detour through the temporary name.
        ops[1].index_string.clear();
        Harness harness(dir.path());
        RenameExecutor executor(harness);
        executor.execute_ops(ops, 2, 0);
        // A.jpg is parked first, so the target of the first step is the temporary path.
        const QString temp = naming::base_name(harness.steps.first().second);
        QVERIFY(QRegularExpression(kTempPattern).match(temp).hasMatch());
        QCOMPARE(unstamped(harness.lines),
            (QStringList { QStringLiteral("Temp rename: A.jpg -> ") + temp,
                QStringLiteral("Renamed: B.jpg -> A.jpg"),
                QStringLiteral("Renamed [index 001]: ") + temp + QStringLiteral(" -> B.jpg") }));
        QCOMPARE(ops.at(0).src, harness.steps.first().second); // the parked operation's source was rewritten
    }

    // A file that appears at a planned target after planning is never replaced.
    void target_taken_after_planning()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Trip"));
        create_files(folder, {QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_2.JPG")});
        FileInfoList records;
        for (const QString &name : {QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_2.JPG")}) {
            auto info = std::make_shared<FileInfo>();
            info->path = QDir(folder).filePath(name);
            info->capture_time = LocalDateTime(QDate(2016, 8, 16), QTime(8, 0));
            records << info;
        }
        RenamePlanner planner({}, {}, {});
        // The callback supplies the new name for each file; the planner turns the records and
        // those names into operations.
        auto plan = planner.build_ops(records, 3, [](const FileInfo &info, long long index) {
            return naming::build_new_filename(
                info.path, name_date_time(info), index, false, false, QString(), 3, NameTemplate::A1);
        });
        QVERIFY(plan && plan->ops.size() == 2);
        // The file is written after build_ops has returned, so the plan still takes this name to
        // be free.
        const QString intruder = plan->ops.at(0).dst;
        write_file(intruder, "someone else's file");

        Harness harness(folder);
        RenameExecutor executor(harness);
        const ExecutionResult result = executor.execute_ops(plan->ops, plan->total_files, plan->no_action_count);
        QVERIFY(result.success);
        QCOMPARE(read_all(intruder), QByteArray("someone else's file"));
        const QString target_name = naming::base_name(intruder);
        // The suffix goes between stem and extension, and the extension keeps its capitals.
        const QString resolved = naming::split_ext(target_name).first + QStringLiteral("__DUP1.JPG");
        // The executor writes the name it really used back into the caller's operation, so the
        // plan shows where the file went.
        QCOMPARE(plan->ops.at(0).dst, QDir(folder).filePath(resolved));
        QCOMPARE(read_all(QDir(folder).filePath(resolved)), QByteArray("IMG_1.JPG"));
        QVERIFY(unstamped(harness.lines)
                    .contains(QStringLiteral("⚠️ Destination exists, auto-resolved: %1 -> %2")
                                  .arg(target_name, resolved)));
    }

    // One file of ten cannot be renamed (its new name is longer than the file system allows): the
    // other nine are renamed, the error is counted with its file, and the executor leaves the
    // rollback to the job that runs it.
    void unrenamable_file()
    {
        QTemporaryDir dir;
        QStringList files;
        QStringList plan;
        for (int i = 0; i < 10; ++i) {
            files << QStringLiteral("f%1.jpg").arg(i);
            // For i = 4 the name is 300 letters plus ".jpg", 304 bytes, beyond the 255 bytes that
            // common file systems allow for a name. The other entries are plain, such as
            // f9.jpg>g9.jpg.
            plan << QStringLiteral("f%1.jpg>%2.jpg").arg(i).arg(i == 4 ? QString(300, u'g') : QStringLiteral("g%1").arg(i));
        }
        create_files(dir.path(), files);
        QList<RenameOp> ops = make_ops(dir.path(), plan);
        Harness harness(dir.path());
        RenameExecutor executor(harness);
        const ExecutionResult result = executor.execute_ops(ops, 10, 0);

        const QString error_line = QStringLiteral("Error: failed to rename file f4.jpg: File name too long");
        QVERIFY(!result.success);
        // A failed rename is not a stop: the operations after f4.jpg still run, which the presence
        // of g9.jpg confirms below.
        QVERIFY(!result.stopped);
        QCOMPARE(result.error_count, 1);
        QCOMPARE(result.processed_count, 9);
        QCOMPARE(unstamped(result.error_messages), QStringList{error_line});
        QVERIFY(unstamped(harness.lines).contains(error_line));
        QVERIFY(result.first_failure);
        QCOMPARE(result.first_failure->file, QStringLiteral("f4.jpg"));
        QCOMPARE(result.first_failure->kind, StepFailureKind::RenameFailed);
        QCOMPARE(result.first_failure->reason, QStringLiteral("File name too long"));
        QCOMPARE(harness.steps.size(), 9);
        // No file is lost: nine have new names and f4.jpg keeps its old one.
        QCOMPARE(list_names(dir.path()).size(), 10);
        QVERIFY(list_names(dir.path()).contains(QStringLiteral("f4.jpg")));
        QVERIFY(list_names(dir.path()).contains(QStringLiteral("g9.jpg")));
    }

    // A step the undo log cannot take is never made: the run stops there and counts the error, so
    // no file is ever renamed without its record.
    void log_write_fails_data()
    {
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<int>("fail_at");
        QTest::addColumn<QStringList>("made"); // the steps made before the failure

        const QStringList plain{QStringLiteral("A.jpg>a1.jpg"), QStringLiteral("B.jpg>b1.jpg"), QStringLiteral("C.jpg>c1.jpg"),
                                QStringLiteral("D.jpg>d1.jpg"), QStringLiteral("E.jpg>e1.jpg")};
        QTest::newRow("first step: nothing renamed") << plain << 1 << QStringList();
        // The fourth write is refused, so D.jpg keeps its name, and E.jpg after it is not tried.
        QTest::newRow("fourth step: three made")
            << plain << 4
            << QStringList { QStringLiteral("A.jpg>a1.jpg"), QStringLiteral("B.jpg>b1.jpg"),
                   QStringLiteral("C.jpg>c1.jpg") };
        // C.jpg has a free target and is step 1. Step 2 would park A.jpg to break the cycle, and
        // that write is refused, so A.jpg and B.jpg keep their names.
        QTest::newRow("temporary park of a cycle") << QStringList { QStringLiteral("A.jpg>B.jpg"),
            QStringLiteral("B.jpg>A.jpg"), QStringLiteral("C.jpg>c1.jpg") }
                                                   << 2 << QStringList { QStringLiteral("C.jpg>c1.jpg") };
    }

    void log_write_fails()
    {
        QFETCH(QStringList, plan);
        QFETCH(int, fail_at);
        QFETCH(QStringList, made);
        QTemporaryDir dir;
        const QStringList files{QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg"),
                                QStringLiteral("D.jpg"), QStringLiteral("E.jpg")};
        create_files(dir.path(), files);
        QList<RenameOp> ops = make_ops(dir.path(), plan);
        Harness harness(dir.path());
        harness.fail_log_at = fail_at;
        RenameExecutor executor(harness);
        // Five files exist in each row. The cycle row plans three of them, so the remaining two
        // are passed as files without action.
        const ExecutionResult result = executor.execute_ops(ops, 5, 5 - int(ops.size()));

        const QString error_line = QStringLiteral("Warning: failed to write undo log: No space left on device");
        QVERIFY(!result.success);
        QCOMPARE(result.error_count, 1);
        QCOMPARE(result.error_messages, QStringList { error_line });
        QCOMPARE(harness.step_names(), made);
        QCOMPARE(harness.logged, fail_at); // no step was offered after the failure
        QCOMPARE(UndoLogManager::load_actions(harness.undo_log.path()), harness.steps);
        QVERIFY(!harness.log_was_late);
        // Works out the expected names from the made steps: "A.jpg>a1.jpg" puts a1.jpg where A.jpg
        // stood in the list. Sorting follows because the new names sort after the capitals.
        QStringList expected = files;
        for (const QString &step : made)
            expected.replace(expected.indexOf(step.section(u'>', 0, 0)), step.section(u'>', 1));
        expected.sort();
        QCOMPARE(list_names(dir.path()), expected);
    }

    // Names that are taken between the moment they were chosen and the rename: the rename is
    // refused and the other file keeps its content.
    void name_taken_at_the_last_moment_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("error_line");
        QTest::newRow("resolved conflict name")
            << QStringLiteral("conflict") << QStringLiteral("Error: failed to rename file A.jpg: File exists");
        QTest::newRow("temporary name")
            << QStringLiteral("temp") << QStringLiteral("Error: failed to temp-rename file A.jpg: File exists");
        QTest::newRow("no free name")
            << QStringLiteral("none") << QStringLiteral("Error: destination already exists, cannot proceed: A.jpg -> X.jpg");
    }

    void name_taken_at_the_last_moment()
    {
        QFETCH(QString, which);
        QFETCH(QString, error_line);
        QTemporaryDir dir;
        // A temporary name is needed only in a cycle, so that row swaps A.jpg and B.jpg. The other
        // two send A.jpg to X.jpg, which is held by a file outside the plan.
        const bool swap = which == QLatin1String("temp");
        create_files(dir.path(),
            { QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg"),
                QStringLiteral("X.jpg") });
        QList<RenameOp> ops = make_ops(dir.path(), {QStringLiteral("C.jpg>D.jpg"),
                                                    swap ? QStringLiteral("A.jpg>B.jpg") : QStringLiteral("A.jpg>X.jpg"),
                                                    swap ? QStringLiteral("B.jpg>A.jpg") : QStringLiteral("B.jpg>E.jpg")});
        Harness harness(dir.path());
        ExecutorOptions options;
        // Without a conflict policy a taken target has no free name.
        if (which == QLatin1String("none"))
            options.conflict_policy = QStringLiteral("refuse");
        // Another program takes the chosen name right before the rename.
        static QString s_intruder;
        // The variable is static so that the lambda, which captures nothing, can reach it. It
        // therefore outlives a row and must be emptied, or the "none" row would see the name from
        // an earlier one.
        s_intruder.clear();
        // Acts only while the rename is not yet made, and only when A.jpg is heading for a
        // suffixed or temporary name. Creating the file at that moment leaves no chance for an
        // earlier look at the folder to notice it.
        engine::set_safe_rename_observer([](const QString &src, const QString &dst, bool made) {
            const QString name = naming::base_name(dst);
            if (!made && naming::base_name(src) == QLatin1String("A.jpg")
                && (name.contains(QLatin1String("__DUP"))
                    || name.startsWith(QLatin1String("__renametmp__")))) {
                s_intruder = dst;
                write_file(dst, "another program's file");
            }
        });
        RenameExecutor executor(harness, options);
        const ExecutionResult result = executor.execute_ops(ops, 3, 0);
        // Cleared before the checks, because a failing QVERIFY leaves the function at once and the
        // observer would go on acting in later tests.
        engine::set_safe_rename_observer(nullptr);
        QVERIFY(!result.success);
        QCOMPARE(unstamped(result.error_messages), QStringList{error_line});
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("A.jpg"))));
        QCOMPARE(read_all(dir.filePath(QStringLiteral("X.jpg"))), QByteArray("X.jpg"));
        // In the "none" row the observer must have found nothing to act on: no suffixed name was
        // even tried.
        if (which != QLatin1String("none"))
            QCOMPARE(read_all(s_intruder), QByteArray("another program's file"));
        else
            QVERIFY(s_intruder.isEmpty());
    }

    // A vanished source is an error, in the ready queue and when breaking a cycle alike.
    // A step is made only on the file it was planned for: the same regular file (device and inode)
    // or link. A link is renamed as a link, even once the file it points to has moved.
    void source_changed_since_preview_data()
    {
        QTest::addColumn<QString>("change"); // what happens to A.jpg between plan and run
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("final_names");
        QTest::newRow("unchanged") << "none" << true << QStringList{"A1.jpg", "B1.jpg", "L1.jpg"};
        // The final names leave out A.jpg because list_names does not list the folder; its
        // presence is checked separately at the end of the test.
        QTest::newRow("a folder in its place") << "folder" << false << QStringList { "B1.jpg", "L1.jpg" };
        QTest::newRow("another file in its place")
            << "other file" << false << QStringList { "A.jpg", "B1.jpg", "L1.jpg" };
    }

    void source_changed_since_preview()
    {
        QFETCH(QString, change);
        QFETCH(bool, success);
        QFETCH(QStringList, final_names);
        QTemporaryDir dir;
        create_files(dir.path(), {QStringLiteral("A.jpg"), QStringLiteral("B.jpg")});
        // L.jpg links to B.jpg beside it, and is renamed after B.jpg: by then it dangles.
        QVERIFY(QFile::link(QStringLiteral("B.jpg"), dir.filePath(QStringLiteral("L.jpg"))));
        QList<RenameOp> ops = make_ops(dir.path(), {"A.jpg>A1.jpg", "B.jpg>B1.jpg", "L.jpg>L1.jpg"});
        // Records which file each name stands for before anything is changed. These two fields are
        // what lets the executor notice a different file under the same name.
        for (RenameOp &op : ops) {
            const FileIdentity identity = path_status(op.src).identity;
            op.src_device = identity.device;
            op.src_inode = identity.inode;
        }
        const QString a = dir.filePath(QStringLiteral("A.jpg"));
        if (change == QLatin1String("folder")) {
            QVERIFY(QFile::remove(a));
            QVERIFY(QDir().mkdir(a));
        } else if (change == QLatin1String("other file")) {
            // The replacement is created while A.jpg still exists, so the two cannot have the same
            // inode. Removing A.jpg first could let the file system give its inode number to the
            // new file, and the change would go unnoticed.
            const QString other = write_file(dir.filePath(QStringLiteral("other")), "other");
            QVERIFY(QFile::remove(a));
            QVERIFY(QFile::rename(other, a));
        }
        Harness harness(dir.path());
        RenameExecutor executor(harness);
        const ExecutionResult result = executor.execute_ops(ops, 3, 0);
        QCOMPARE(result.success, success);
        QCOMPARE(unstamped(result.error_messages),
                 success ? QStringList() : QStringList{QStringLiteral("Error: changed since preview: A.jpg")});
        // The change to A.jpg fails that one operation; B.jpg and L.jpg must still be renamed in
        // each row.
        QCOMPARE(result.first_failure.has_value(), !success);
        if (!success)
            QCOMPARE(result.first_failure->kind, StepFailureKind::Changed);
        QCOMPARE(list_names(dir.path()), final_names);
        const QString link = dir.filePath(QStringLiteral("L1.jpg"));
        QCOMPARE(path_status(link).kind, PathKind::Link);
        // The link's own text is untouched by the rename. It still says B.jpg, which Qt resolves
        // against the link's folder, although that file is now B1.jpg.
        QCOMPARE(QFile::symLinkTarget(link), dir.filePath(QStringLiteral("B.jpg")));
        if (!success)
            QCOMPARE(path_status(a).kind, change == QLatin1String("folder") ? PathKind::Folder : PathKind::File);
    }

    void vanished_source_data()
    {
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<QStringList>("error_lines");
        QTest::addColumn<QStringList>("final_names");
        QTest::newRow("ready queue") << QStringList { QStringLiteral("A.jpg>Z.jpg"),
            QStringLiteral("B.jpg>Y.jpg") }
                                     << QStringList { QStringLiteral("Error: file not found: A.jpg") }
                                     << QStringList { QStringLiteral("Y.jpg") };
        // With A.jpg gone, its operation fails when the cycle is to be broken. Its name is free,
        // though, so B.jpg>A.jpg can still be made, and the A.jpg left at the end is the former
        // B.jpg.
        QTest::newRow("cycle") << QStringList { QStringLiteral("A.jpg>B.jpg"), QStringLiteral("B.jpg>A.jpg") }
                               << QStringList { QStringLiteral("Error: file not found: A.jpg") }
                               << QStringList { QStringLiteral("A.jpg") };
    }

    void vanished_source()
    {
        QFETCH(QStringList, plan);
        QFETCH(QStringList, error_lines);
        QFETCH(QStringList, final_names);
        QTemporaryDir dir;
        create_files(dir.path(), {QStringLiteral("A.jpg"), QStringLiteral("B.jpg")});
        QList<RenameOp> ops = make_ops(dir.path(), plan);
        // Removed after the operations are built, as if it vanished between planning and running.
        QFile::remove(dir.filePath(QStringLiteral("A.jpg")));
        Harness harness(dir.path());
        RenameExecutor executor(harness);
        const ExecutionResult result = executor.execute_ops(ops, 2, 0);
        QCOMPARE(unstamped(result.error_messages), error_lines);
        QCOMPARE(result.success, error_lines.isEmpty());
        QCOMPARE(list_names(dir.path()), final_names);
        // An operation that fails still counts as done, so progress reaches the total.
        QCOMPARE(harness.processed.last(), std::make_pair(2, 2));
        QVERIFY(result.first_failure);
        QCOMPARE(result.first_failure->file, QStringLiteral("A.jpg"));
        QCOMPARE(result.first_failure->kind, StepFailureKind::Missing);
    }

    void progress_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("no_action");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<ProcessedList>("processed");
        // One report is made even with nothing to rename, and also for zero files, so a listener
        // gets a final state.
        QTest::newRow("nothing to rename") << 4 << 4 << QStringList() << ProcessedList { { 4, 4 } };
        QTest::newRow("no files") << 0 << 0 << QStringList() << ProcessedList { { 0, 0 } };
        // The two files without action are reported at once as (2, 5); each of the three renames
        // then adds one until (5, 5).
        QTest::newRow("three of five") << 5 << 2
                                       << QStringList { QStringLiteral("A.jpg>a1.jpg"),
                                              QStringLiteral("B.jpg>b1.jpg"), QStringLiteral("C.jpg>c1.jpg") }
                                       << ProcessedList { { 2, 5 }, { 3, 5 }, { 4, 5 }, { 5, 5 } };
    }

    void progress()
    {
        QFETCH(int, total);
        QFETCH(int, no_action);
        QFETCH(QStringList, plan);
        // The alias is needed here: the comma in std::pair<int, int> would split the macro's
        // arguments.
        QFETCH(ProcessedList, processed);
        QTemporaryDir dir;
        create_files(dir.path(), {QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg")});
        QList<RenameOp> ops = make_ops(dir.path(), plan);
        Harness harness(dir.path());
        RenameExecutor executor(harness);
        const ExecutionResult result = executor.execute_ops(ops, total, no_action);
        QVERIFY(result.success);
        // Files without action appear in the progress but not in this count: 3 for the row with
        // five files.
        QCOMPARE(result.processed_count, plan.size());
        QCOMPARE(harness.processed, processed);
    }

    // A stop ends the run once the units begun are complete; the steps so far stay done and recorded.
    void stop_request()
    {
        QTemporaryDir dir;
        create_files(dir.path(), {QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg")});
        QList<RenameOp> ops = make_ops(dir.path(), {QStringLiteral("A.jpg>a1.jpg"), QStringLiteral("B.jpg>b1.jpg"),
                                                    QStringLiteral("C.jpg>c1.jpg")});
        Harness harness(dir.path());
        // Turns true once the second step is recorded, so the third operation must not begin.
        harness.cancel = [&harness] { return harness.steps.size() >= 2; };
        RenameExecutor executor(harness);
        const ExecutionResult result = executor.execute_ops(ops, 3, 0);
        QVERIFY(!result.success);
        QVERIFY(result.stopped);
        QCOMPARE(result.processed_count, 2);
        // A stop makes the run unsuccessful without being an error.
        QCOMPARE(result.error_count, 0);
        // Capitals sort before small letters, so C.jpg comes first.
        QCOMPARE(list_names(dir.path()),
                 (QStringList{QStringLiteral("C.jpg"), QStringLiteral("a1.jpg"), QStringLiteral("b1.jpg")}));
        QCOMPARE(UndoLogManager::load_actions(harness.undo_log.path()), harness.steps);
    }

    void safe_rename_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("final_state");
        QTest::newRow("free target") << QStringLiteral("a.jpg") << QStringLiteral("n.jpg") << true << QString()
                                     << QStringList{QStringLiteral("b.jpg=b.jpg"), QStringLiteral("n.jpg=a.jpg")};
        // A plain POSIX rename would silently replace b.jpg; here the call must fail and leave
        // both files as they were.
        QTest::newRow("taken target is kept") << QStringLiteral("a.jpg") << QStringLiteral("b.jpg") << false
                                              << QStringLiteral("File exists")
                                              << QStringList{QStringLiteral("a.jpg=a.jpg"), QStringLiteral("b.jpg=b.jpg")};
        QTest::newRow("missing source") << QStringLiteral("z.jpg") << QStringLiteral("n.jpg") << false
                                        << QStringLiteral("No such file or directory")
                                        << QStringList{QStringLiteral("a.jpg=a.jpg"), QStringLiteral("b.jpg=b.jpg")};
        QTest::newRow("name too long") << QStringLiteral("a.jpg") << QString(300, u'x') << false
                                       << QStringLiteral("File name too long")
                                       << QStringList{QStringLiteral("a.jpg=a.jpg"), QStringLiteral("b.jpg=b.jpg")};
    }

    void safe_rename()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QStringList, final_state);
        QTemporaryDir dir;
        create_files(dir.path(), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        QString message;
        // The leading :: is needed because this test has the same name as the function and hides
        // it inside the class. On success the message stays empty.
        QCOMPARE(::safe_rename(dir.filePath(source), dir.filePath(target), &message), ok);
        QCOMPARE(message, error);
        QCOMPARE(folder_state(dir.path()), final_state);
    }

    // A dangling link at the target counts as taken: the link is not replaced.
    void dangling_link_at_target()
    {
        QTemporaryDir dir;
        create_files(dir.path(), {QStringLiteral("A.jpg")});
        // An ordinary existence check follows the link and would call X.jpg free, so the executor
        // has to look at the link itself.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("X.jpg"))));
        QList<RenameOp> ops = make_ops(dir.path(), {QStringLiteral("A.jpg>X.jpg")});
        Harness harness(dir.path());
        RenameExecutor executor(harness);
        QVERIFY(executor.execute_ops(ops, 1, 0).success);
        QCOMPARE(harness.step_names(), QStringList{QStringLiteral("A.jpg>X__DUP1.jpg")});
        // isSymLink examines the link, not its target, so it holds although nothing exists at the
        // other end.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("X.jpg"))).isSymLink());
    }

    // The undo log holds every step performed before the process was killed, though it was never
    // forced to disk.
    void log_survives_a_killed_process()
    {
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 20; ++i)
            files << QStringLiteral("a%1.jpg").arg(i);
        create_files(dir.path(), files);
        QProcess child;
        // Starts from the current environment so the child keeps what it needs to run, then
        // overrides single values.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QTemporaryDir home;
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("VELLAMORINE_EXECUTOR_CHILD"), dir.path());
        // The child dies after ten records, far fewer than this count.
        env.insert(QStringLiteral("RENAME_MEDIA_UNDO_FLUSH_EVERY"), QStringLiteral("1000"));
        env.insert(QStringLiteral("RENAME_MEDIA_UNDO_FLUSH_INTERVAL"), QStringLiteral("0"));
        child.setProcessEnvironment(env);
        // Starts this same program again; the variable set above sends it into child mode.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        // Death by signal is reported as a crash exit. A normal exit would mean that the child
        // could not open its log or ran to the end.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The child prints nothing but the path and a newline, so the whole output is the path.
        const QString log_path = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        const ActionList actions = UndoLogManager::load_actions(log_path);
        QCOMPARE(actions.size(), 10);
        // The records must come in the order of the renames, a0.jpg to a9.jpg, and each recorded
        // new name must exist on disk.
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(actions.at(i).first, QDir(dir.path()).filePath(QStringLiteral("a%1.jpg").arg(i)));
            QVERIFY(QFile::exists(actions.at(i).second));
        }
        // The letter b occurs only in the new names, not in "a7.jpg", so this counts exactly the
        // renamed files and shows that no rename lacks a record.
        QCOMPARE(list_names(dir.path()).filter(QStringLiteral("b")).size(), 10);
    }
};

int main(int argc, char **argv)
{
    // Decided before Qt Test starts, since its own output would mix with the path that the parent
    // reads from stdout.
    if (qEnvironmentVariableIsSet("VELLAMORINE_EXECUTOR_CHILD"))
        return run_child_and_die();
    QCoreApplication app(argc, argv);
    TestExecutor test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_executor.moc"
