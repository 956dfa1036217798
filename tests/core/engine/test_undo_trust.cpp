// Undo that can be trusted, through the jobs on real files: one log per run, honest rollbacks,
// undo progress in the log, and files that change between preview and rename.
#include "engine/recovery_logs.h"
#include "engine/jobs.h"
#include "engine/safe_rename.h"
#include "engine/run_history.h"
#include "engine/undo_log.h"
#include "engine/undo_log_lock.h"
#include "job_record.h"
#include "media_fixtures.h"
#include "naming/rules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

struct Renamed {
    RenameResult result;
    QStringList lines;
    bool ok() const { return result.end.success; }
};

struct Undone {
    UndoResult result;
    QStringList lines;
    bool ok() const { return result.end.success; }
};

// A run over a plan made here (a preview's plan, so no ExifTool is needed): "old>new" in `folder`.
RenameRequest planned_run(const QString &folder, const QStringList &plan)
{
    auto cached = std::make_shared<PreviewPlan>();
    cached->signature = { naming::norm_path(folder), FormatFilter::All, 0, 3, NameTemplate::A1 };
    for (const QString &entry : plan) {
        const QString src = QDir(folder).filePath(entry.section(u'>', 0, 0));
        const FileIdentity identity = path_status(src).identity;
        cached->ops.append(RenameOp { naming::norm_path(src), QString(), src,
            QDir(folder).filePath(entry.section(u'>', 1)), identity.device, identity.inode });
        auto info = std::make_shared<FileInfo>();
        info->path = src;
        cached->unique_files_with_metadata.append(info);
    }
    cached->total_files = int(cached->ops.size());
    return { { folder }, {}, cached };
}

Renamed rename(const RenameRequest &request)
{
    JobRecord record;
    RenameResult result = run_rename(request, record);
    return { std::move(result), record.log };
}

Undone undo_log(const QString &path)
{
    JobRecord record;
    UndoResult result = run_undo({ UndoInput(path) }, record);
    return { std::move(result), record.log };
}

QString g_intruder; // a new file put at this old name as soon as its file is renamed away

void put_intruder(const QString &src, const QString &, bool made)
{
    if (!made || src != g_intruder)
        return;
    QFile file(src);
    if (file.open(QIODevice::WriteOnly))
        file.write("intruder");
}

const QString kDay = QStringLiteral("2022-04-05_");

QString g_file_system_type; // what the seam says every path lies on
QString seamed_file_system_type(const QString &)
{
    return g_file_system_type;
}

// The log as its run wrote it, but with each step's device and inode moved as attaching a disk
// again (another device number) or mounting a card again (new inode numbers) moves them; without
// the steps' sizes and times, it is a log of an older version.
void rewrite_identities(const QString &log, qint64 device_shift, qint64 inode_shift, bool keep_size_time)
{
    const UndoLogContents contents = UndoLogManager::read_log(log);
    QByteArray text = undo_log_json_line(undo_log_run_record(contents.started, contents.common_folder)) + '\n';
    for (const UndoStep &step : contents.steps) {
        QVERIFY(step.identity && step.size_time);
        const FileIdentity moved{step.identity->device + device_shift, step.identity->inode + inode_shift};
        text += undo_log_json_line(undo_log_rename_record(step.old_path, step.new_path, moved,
                                                          keep_size_time ? step.size_time : std::nullopt))
            + '\n';
    }
    text += undo_log_json_line(undo_log_meta_members(0, false, contents.step_count)
                               + UndoLogRecord{{QStringLiteral("type"), QStringLiteral("meta")}})
        + '\n';
    write_file(log, text);
}

// Makes a folder's entries unchangeable: by its permissions, or (for the superuser, whom permissions
// do not stop) by the file system's immutable flag. False when neither can be had here.
bool write_protect(const QString &folder, bool on)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(folder, on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QProcess::execute(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), folder}) == 0;
}

} // namespace

class TestUndoTrust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    // Runs that start in the same second each write their own log; undo of the latest takes back
    // the last run only, and the earlier runs stay undoable from their own logs.
    void same_second_runs()
    {
        engine::set_undo_log_clock([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15)); });
        const auto restore = qScopeGuard([] { engine::set_undo_log_clock(nullptr); });
        QTemporaryDir dir;
        QStringList logs;
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            const QString folder = dir.filePath(name);
            write_file(QDir(folder).filePath(QStringLiteral("IMG.jpg")), name.toUtf8());
            const Renamed run = rename(planned_run(folder, { "IMG.jpg>" + kDay + "IMG.jpg" }));
            QVERIFY(run.ok());
            logs << run.result.undo_log_path;
        }
        QCOMPARE(QFileInfo(logs.at(1)).fileName(), QStringLiteral("rename_undo_20240501_093015_2.jsonl"));
        const QString latest = find_latest_undo_log_path(QString(), QString());
        QCOMPARE(latest, logs.at(2));
        QVERIFY(undo_log(latest).ok());
        QCOMPARE(list_names(dir.filePath(QStringLiteral("c"))), QStringList{QStringLiteral("IMG.jpg")});
        QCOMPARE(list_names(dir.filePath(QStringLiteral("b"))), QStringList{kDay + QStringLiteral("IMG.jpg")});
        QVERIFY(undo_log(logs.at(0)).ok());
        QCOMPARE(list_names(dir.filePath(QStringLiteral("a"))), QStringList{QStringLiteral("IMG.jpg")});
    }

    // A run that fails rolls back; what the rollback could not reverse is said, kept in the log,
    // and a later undo reverses exactly that. A folder put in place of a planned photo is never
    // renamed.
    void failed_runs_roll_back_data()
    {
        QTest::addColumn<QString>("change"); // what happens to the third photo before the run
        QTest::addColumn<bool>("intruder");  // a new file takes the first photo's old name
        QTest::newRow("a photo vanished") << "vanish" << false;
        QTest::newRow("a folder in place of a photo") << "folder" << false;
        QTest::newRow("the rollback must skip a step") << "vanish" << true;
    }

    void failed_runs_roll_back()
    {
        QFETCH(QString, change);
        QFETCH(bool, intruder);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Trip"));
        for (const char *name : {"A.jpg", "B.jpg", "C.jpg"})
            write_file(QDir(folder).filePath(QString::fromLatin1(name)), name);
        const RenameRequest request = planned_run(
            folder, { "A.jpg>" + kDay + "A.jpg", "B.jpg>" + kDay + "B.jpg", "C.jpg>" + kDay + "C.jpg" });
        const QString c = QDir(folder).filePath(QStringLiteral("C.jpg"));
        QVERIFY(QFile::remove(c));
        if (change == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(c));
        g_intruder = intruder ? QDir(folder).filePath(QStringLiteral("A.jpg")) : QString();
        engine::set_safe_rename_observer(put_intruder);
        const auto restore = qScopeGuard([] { engine::set_safe_rename_observer(nullptr); });
        const Renamed outcome = rename(request);
        engine::set_safe_rename_observer(nullptr);
        const RenameResult &run = outcome.result;

        QVERIFY(!outcome.ok());
        QCOMPARE(run.rolled_back, !intruder);
        const QString reason = change == QLatin1String("folder") ? QStringLiteral("Error: changed since preview: C.jpg")
                                                                 : QStringLiteral("Error: file not found: C.jpg");
        QVERIFY2(std::any_of(outcome.lines.begin(), outcome.lines.end(),
                             [&](const QString &l) { return l.endsWith(reason); }),
                 qPrintable(outcome.lines.join(u'\n')));
        QCOMPARE(path_status(c).kind, change == QLatin1String("folder") ? PathKind::Folder : PathKind::Missing);
        const UndoLogContents contents = UndoLogManager::read_log(run.undo_log_path);
        if (!intruder) {
            QCOMPARE(run.rolled_back_count, 2);
            QCOMPARE(list_names(folder), (QStringList{"A.jpg", "B.jpg"}));
            QCOMPARE(contents.state, UndoLogState::RolledBack);
            QVERIFY(contents.remaining.isEmpty());
            const Undone undo = undo_log(run.undo_log_path);
            QVERIFY(undo.ok());
            QVERIFY(undo.result.nothing_to_undo);
            return;
        }
        const QString renamed_a = QDir(folder).filePath(kDay + QStringLiteral("A.jpg"));
        const QString left = QStringLiteral("%1 (target already exists: A.jpg)").arg(renamed_a);
        QCOMPARE(run.left_renamed, QStringList { left });
        // One line says what the rollback did, and names the file it left.
        const QStringList said = unstamped(outcome.lines).filter(QStringLiteral("Auto-rollback incomplete"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(
            said.first().contains(QStringLiteral("left with new names: ") + left), qPrintable(said.first()));
        QCOMPARE(contents.state, UndoLogState::PartlyRolledBack);
        QCOMPARE(contents.actions(), (ActionList{{QDir(folder).filePath(QStringLiteral("A.jpg")), renamed_a}}));

        // While the name is taken, an undo leaves the file and says so; once it is free, the undo
        // gives it back, and a further undo has nothing to do.
        const Undone blocked = undo_log(run.undo_log_path);
        QVERIFY(!blocked.ok());
        QCOMPARE(blocked.result.left, QStringList { left });
        QVERIFY(blocked.lines.contains(QStringLiteral("⚠️ Not restored: ") + left));
        QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("A.jpg"))));
        QVERIFY(undo_log(run.undo_log_path).ok());
        QCOMPARE(read_all(QDir(folder).filePath(QStringLiteral("A.jpg"))), QByteArray("A.jpg"));
        QCOMPARE(UndoLogManager::read_log(run.undo_log_path).state, UndoLogState::Undone);
        const Undone again = undo_log(run.undo_log_path);
        QVERIFY(again.ok());
        QVERIFY(again.result.nothing_to_undo);
    }

    // The files come back under another device number, or (a card mounted again) with new inode
    // numbers: the same file is known by its size and modification time, and only a file that
    // really is another is called so.
    void undo_after_a_card_comes_back_data()
    {
        QTest::addColumn<QString>("file_system"); // what the folder lies on; empty: the real one
        QTest::addColumn<int>("device_shift");
        QTest::addColumn<int>("inode_shift");
        QTest::addColumn<bool>("size_time");   // the log holds each file's size and time
        QTest::addColumn<QString>("change");   // done to the renamed files: "", "replace", "edit"
        QTest::addColumn<bool>("restored");
        QTest::newRow("a disk attached on another device number") << "" << 7 << 0 << true << "" << true;
        QTest::newRow("an exFAT card mounted again") << "exfat" << 0 << 1000 << true << "" << true;
        QTest::newRow("a FAT card mounted again") << "vfat" << 3 << 1000 << true << "" << true;
        QTest::newRow("a FUSE card mounted again") << "fuse" << 0 << 1000 << true << "" << true;
        QTest::newRow("another file under the new name") << "" << 0 << 0 << true << "replace" << false;
        QTest::newRow("a card mounted again, another file under the new name")
            << "exfat" << 0 << 1000 << true << "replace" << false;
        QTest::newRow("exFAT: its inode number now another file's") << "exfat" << 0 << 0 << true << "edit" << false;
        QTest::newRow("ext4: the same file, edited since") << "" << 0 << 0 << true << "edit" << true;
        QTest::newRow("an older log, another device number") << "" << 7 << 0 << false << "" << false;
        QTest::newRow("an older log on a card mounted again") << "exfat" << 0 << 1000 << false << "" << true;
    }

    void undo_after_a_card_comes_back()
    {
        QFETCH(QString, file_system);
        QFETCH(int, device_shift);
        QFETCH(int, inode_shift);
        QFETCH(bool, size_time);
        QFETCH(QString, change);
        QFETCH(bool, restored);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Card"));
        for (const char *name : {"A.jpg", "B.jpg"})
            write_file(QDir(folder).filePath(QString::fromLatin1(name)), name);
        const Renamed run
            = rename(planned_run(folder, { "A.jpg>" + kDay + "A.jpg", "B.jpg>" + kDay + "B.jpg" }));
        QVERIFY(run.ok());
        rewrite_identities(run.result.undo_log_path, device_shift, inode_shift, size_time);
        const QStringList renamed{kDay + QStringLiteral("A.jpg"), kDay + QStringLiteral("B.jpg")};
        for (const QString &name : renamed) {
            const QString path = QDir(folder).filePath(name);
            if (change == QLatin1String("replace")) {
                // Moved away and kept, so the new file cannot be given the freed inode number.
                QVERIFY(QFile::rename(path, dir.filePath(name)));
                write_file(path, "another photo");
            } else if (change == QLatin1String("edit")) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same inode
                file.write("rotated photo");
            }
        }
        g_file_system_type = file_system;
        if (!file_system.isEmpty())
            engine::set_file_system_type_seam(seamed_file_system_type);
        const auto restore = qScopeGuard([] { engine::set_file_system_type_seam(nullptr); });

        const Undone outcome = undo_log(run.result.undo_log_path);
        QCOMPARE(outcome.ok(), restored);
        if (restored) {
            QCOMPARE(list_names(folder), (QStringList{"A.jpg", "B.jpg"}));
            QCOMPARE(outcome.result.restored, 2);
            return;
        }
        QCOMPARE(list_names(folder), renamed);
        QCOMPARE(outcome.result.left.size(), 2);
        for (const QString &left : std::as_const(outcome.result.left))
            QVERIFY2(left.endsWith(QLatin1String(" (another file now has this name)")), qPrintable(left));
    }

    // Which file systems hand out inode numbers afresh at each mount.
    void inodes_stable_by_file_system_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("stable");
        for (const char *type : {"vfat", "msdos", "exfat", "fuse", "fuseblk", "fuse.sshfs", "macfuse", "MSDOS"})
            QTest::newRow(type) << QString::fromLatin1(type) << false;
        for (const char *type : {"ext4", "btrfs", "xfs", "tmpfs", "apfs", "ntfs3", "overlay", ""})
            QTest::newRow(*type ? type : "unknown") << QString::fromLatin1(type) << true;
    }

    void inodes_stable_by_file_system()
    {
        QFETCH(QString, type);
        QFETCH(bool, stable);
        QCOMPARE(inodes_stable(type), stable);
    }

    // The history counts the renames made: a run whose renames failed (a write-protected card, names
    // the file system refuses) renamed nothing, and its undo says so and succeeds.
    void history_counts_renames_made_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("renamed");
        QTest::newRow("a write-protected folder") << "protected" << 0;
        QTest::newRow("every name too long for the file system") << "too long" << 0;
        QTest::newRow("one of three names too long, no rollback") << "one too long" << 2;
    }

    void history_counts_renames_made()
    {
        QFETCH(QString, fault);
        QFETCH(int, renamed);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Card"));
        for (const char *name : {"A.jpg", "B.jpg", "C.jpg"})
            write_file(QDir(folder).filePath(QString::fromLatin1(name)), name);
        const QString too_long = QString(300, u'x') + QStringLiteral(".jpg");
        const bool every_one_too_long = fault == QLatin1String("too long");
        RenameRequest request = planned_run(folder,
            { "A.jpg>" + (every_one_too_long ? too_long : kDay + "A.jpg"),
                "B.jpg>" + (fault != QLatin1String("protected") ? too_long : kDay + "B.jpg"),
                "C.jpg>" + (every_one_too_long ? "y" + too_long : kDay + "C.jpg") });
        request.config.auto_rollback_on_error = false;
        if (fault == QLatin1String("protected") && !write_protect(folder, true))
            QSKIP("no way to write-protect a folder here");
        const auto unprotect = qScopeGuard([&] { write_protect(folder, false); });
        const QStringList before = list_names(folder);
        const Renamed run = rename(request);
        QVERIFY(!run.ok());
        QCOMPARE(run.result.processed, renamed);
        write_protect(folder, false);

        const RunHistoryEntry entry = read_run_history_entry(run.result.undo_log_path);
        QCOMPARE(entry.renames, renamed);
        QCOMPARE(entry.remaining, renamed);
        QCOMPARE(entry.state_text(), QStringLiteral("failed"));
        const Undone outcome = undo_log(run.result.undo_log_path);
        QVERIFY2(outcome.ok(), qPrintable(outcome.lines.join(u'\n')));
        QCOMPARE(outcome.result.restored, renamed);
        QCOMPARE(outcome.result.nothing_to_undo, renamed == 0);
        if (renamed == 0)
            QVERIFY(outcome.lines.contains(QStringLiteral("Nothing to undo: this run renamed no file.")));
        QCOMPARE(list_names(folder), before);
    }

    // One writer per log: while its run (or an undo of it) holds it, an undo refuses and touches
    // nothing; once it is let go, the undo goes through.
    void undo_of_a_held_log_is_refused()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Trip"));
        write_file(QDir(folder).filePath(QStringLiteral("A.jpg")), "A");
        const Renamed run = rename(planned_run(folder, { "A.jpg>" + kDay + "A.jpg" }));
        QVERIFY(run.ok());
        const QString log = run.result.undo_log_path;
        const QByteArray log_before = read_all(log);
        UndoLogLock held;
        QVERIFY(held.try_take(log));
        const Undone refused = undo_log(log);
        QVERIFY(!refused.ok());
        const QString message
            = QStringLiteral("This run is still going on (pid %1): stop it first").arg(QCoreApplication::applicationPid());
        QVERIFY2(refused.lines.contains(message), qPrintable(refused.lines.join(u'\n')));
        QCOMPARE(list_names(folder), QStringList{kDay + QStringLiteral("A.jpg")});
        QCOMPARE(read_all(log), log_before);
        held.release();
        QVERIFY(undo_log(log).ok());
        QCOMPARE(list_names(folder), QStringList{QStringLiteral("A.jpg")});
    }

    // A swap through a temporary name, undone twice from its log: the second undo must not swap
    // the names back again.
    void undo_twice_after_a_swap()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Swap"));
        const QString first = kDay + QStringLiteral("001.jpg");
        const QString second = kDay + QStringLiteral("002.jpg");
        write_file(QDir(folder).filePath(first), "one");
        write_file(QDir(folder).filePath(second), "two");
        const Renamed run = rename(planned_run(folder, { first + u'>' + second, second + u'>' + first }));
        QVERIFY(run.ok());
        QCOMPARE(read_all(QDir(folder).filePath(first)), QByteArray("two"));

        QVERIFY(undo_log(run.result.undo_log_path).ok());
        QCOMPARE(read_all(QDir(folder).filePath(first)), QByteArray("one"));
        const Undone again = undo_log(run.result.undo_log_path);
        QVERIFY(again.ok());
        QVERIFY(again.result.nothing_to_undo);
        QCOMPARE(read_all(QDir(folder).filePath(first)), QByteArray("one"));
        QCOMPARE(read_all(QDir(folder).filePath(second)), QByteArray("two"));
    }
};

QTEST_GUILESS_MAIN(TestUndoTrust)
#include "test_undo_trust.moc"
