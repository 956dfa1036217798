// Undo that can be trusted, through the worker on real files: one log per run, honest rollbacks,
// undo progress in the log, and files that change between preview and rename.
#include "engine/recovery_logs.h"
#include "engine/rename_worker.h"
#include "engine/safe_rename.h"
#include "engine/undo_log.h"
#include "media_fixtures.h"
#include "naming/rules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Outcome {
    bool ok = false;
    QString message;
    QStringList lines;
    std::optional<std::pair<bool, QString>> rollback;
};

Outcome run(RenameWorker &worker)
{
    Outcome outcome;
    QObject::connect(&worker, &RenameWorker::finished, &worker, [&](bool ok, const QString &message) {
        outcome.ok = ok;
        outcome.message = message;
    }, Qt::DirectConnection);
    QObject::connect(
        &worker, &RenameWorker::log_event, &worker,
        [&](const LogEvent &line_event) {
            const QString line = line_event.text();
            outcome.lines.append(line);
        },
        Qt::DirectConnection);
    QObject::connect(&worker, &RenameWorker::rollback_performed, &worker,
                     [&](bool ok, const QString &message) { outcome.rollback = std::make_pair(ok, message); },
                     Qt::DirectConnection);
    worker.start();
    worker.wait();
    return outcome;
}

// A run over a plan made here (a preview's plan, so no ExifTool is needed): "old>new" in `folder`.
std::unique_ptr<RenameWorker> planned_run(const QString &folder, const QStringList &plan)
{
    auto worker = std::make_unique<RenameWorker>(QStringList{folder}, false, std::nullopt, QStringLiteral("all"));
    PreviewPlanCache cache;
    cache.signature = *worker->_build_plan_signature();
    for (const QString &entry : plan) {
        const QString src = QDir(folder).filePath(entry.section(u'>', 0, 0));
        const FileIdentity identity = path_status(src).identity;
        cache.ops.append(RenameOp{ren_media_norm_path(src), QString(), src,
                                  QDir(folder).filePath(entry.section(u'>', 1)), identity.device, identity.inode});
        auto info = std::make_shared<FileInfo>();
        info->File = src;
        cache.unique_files_with_metadata.append(info);
    }
    cache.total_files = int(cache.ops.size());
    worker->preview_plan_cache = cache;
    return worker;
}

Outcome undo_log(const QString &path, RenameWorker **kept = nullptr)
{
    static std::unique_ptr<RenameWorker> last;
    last = std::make_unique<RenameWorker>(QStringList(), false, UndoInput(path));
    const Outcome outcome = run(*last);
    if (kept)
        *kept = last.get();
    return outcome;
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
            auto worker = planned_run(folder, {"IMG.jpg>" + kDay + "IMG.jpg"});
            QVERIFY(run(*worker).ok);
            logs << worker->undo_log_path;
        }
        QCOMPARE(QFileInfo(logs.at(1)).fileName(), QStringLiteral("rename_undo_20240501_093015_2.jsonl"));
        const QString latest = find_latest_undo_log_path(QString(), QString());
        QCOMPARE(latest, logs.at(2));
        QVERIFY(undo_log(latest).ok);
        QCOMPARE(list_names(dir.filePath(QStringLiteral("c"))), QStringList{QStringLiteral("IMG.jpg")});
        QCOMPARE(list_names(dir.filePath(QStringLiteral("b"))), QStringList{kDay + QStringLiteral("IMG.jpg")});
        QVERIFY(undo_log(logs.at(0)).ok);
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
        auto worker = planned_run(folder, {"A.jpg>" + kDay + "A.jpg", "B.jpg>" + kDay + "B.jpg",
                                           "C.jpg>" + kDay + "C.jpg"});
        const QString c = QDir(folder).filePath(QStringLiteral("C.jpg"));
        QVERIFY(QFile::remove(c));
        if (change == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(c));
        g_intruder = intruder ? QDir(folder).filePath(QStringLiteral("A.jpg")) : QString();
        engine::set_safe_rename_observer(put_intruder);
        const auto restore = qScopeGuard([] { engine::set_safe_rename_observer(nullptr); });
        const Outcome outcome = run(*worker);
        engine::set_safe_rename_observer(nullptr);

        QVERIFY(!outcome.ok);
        QVERIFY(outcome.rollback.has_value());
        QCOMPARE(outcome.rollback->first, !intruder);
        const QString reason = change == QLatin1String("folder") ? QStringLiteral("Error: changed since preview: C.jpg")
                                                                 : QStringLiteral("Error: file not found: C.jpg");
        QVERIFY2(std::any_of(outcome.lines.begin(), outcome.lines.end(),
                             [&](const QString &l) { return l.endsWith(reason); }),
                 qPrintable(outcome.lines.join(u'\n')));
        QCOMPARE(path_status(c).kind, change == QLatin1String("folder") ? PathKind::Folder : PathKind::Missing);
        const UndoLogContents contents = UndoLogManager::read_log(worker->undo_log_path);
        if (!intruder) {
            QCOMPARE(worker->rolled_back_count, 2);
            QCOMPARE(list_names(folder), (QStringList{"A.jpg", "B.jpg"}));
            QCOMPARE(contents.state, UndoLogState::RolledBack);
            QVERIFY(contents.remaining.isEmpty());
            RenameWorker *undo = nullptr;
            QVERIFY(undo_log(worker->undo_log_path, &undo).ok);
            QVERIFY(undo->nothing_to_undo);
            return;
        }
        const QString renamed_a = QDir(folder).filePath(kDay + QStringLiteral("A.jpg"));
        const QString left = QStringLiteral("%1 (target already exists: A.jpg)").arg(renamed_a);
        QCOMPARE(worker->left_renamed, QStringList{left});
        QVERIFY2(outcome.rollback->second.contains(QStringLiteral("left with new names: ") + left),
                 qPrintable(outcome.rollback->second));
        QCOMPARE(contents.state, UndoLogState::PartlyRolledBack);
        QCOMPARE(contents.actions(), (ActionList{{QDir(folder).filePath(QStringLiteral("A.jpg")), renamed_a}}));

        // While the name is taken, an undo leaves the file and says so; once it is free, the undo
        // gives it back, and a further undo has nothing to do.
        RenameWorker *undo = nullptr;
        const Outcome blocked = undo_log(worker->undo_log_path, &undo);
        QVERIFY(!blocked.ok);
        QCOMPARE(undo->undo_left, QStringList{left});
        QVERIFY(blocked.lines.contains(QStringLiteral("⚠️ Not restored: ") + left));
        QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("A.jpg"))));
        QVERIFY(undo_log(worker->undo_log_path).ok);
        QCOMPARE(read_all(QDir(folder).filePath(QStringLiteral("A.jpg"))), QByteArray("A.jpg"));
        QCOMPARE(UndoLogManager::read_log(worker->undo_log_path).state, UndoLogState::Undone);
        QVERIFY(undo_log(worker->undo_log_path, &undo).ok);
        QVERIFY(undo->nothing_to_undo);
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
        auto worker = planned_run(folder, {first + u'>' + second, second + u'>' + first});
        QVERIFY(run(*worker).ok);
        QCOMPARE(read_all(QDir(folder).filePath(first)), QByteArray("two"));

        QVERIFY(undo_log(worker->undo_log_path).ok);
        QCOMPARE(read_all(QDir(folder).filePath(first)), QByteArray("one"));
        RenameWorker *undo = nullptr;
        const Outcome again = undo_log(worker->undo_log_path, &undo);
        QVERIFY(again.ok);
        QVERIFY(undo->nothing_to_undo);
        QCOMPARE(read_all(QDir(folder).filePath(first)), QByteArray("one"));
        QCOMPARE(read_all(QDir(folder).filePath(second)), QByteArray("two"));
    }
};

QTEST_GUILESS_MAIN(TestUndoTrust)
#include "test_undo_trust.moc"
