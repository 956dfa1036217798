// Renames on the disks that cameras and card readers bring: a card that ignores case (a real exFAT
// card mounted through exfat-fuse, where the machine allows it), a case-sensitive disk holding the
// same name twice, and a disk or folder that takes no rename at all.
#include "card_mount.h"
#include "engine/executor.h"
#include "executor_harness.h"
#include "engine/planner.h"
#include "engine/rollback.h"
#include "engine/safe_rename.h"
#include "engine/undo_log.h"
#include "naming/rules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// "A>B" entries to operations, each file in the folder given before its name ("dir/A>B").
QList<RenameOp> make_ops(const QString &root, const QStringList &plan)
{
    QList<RenameOp> ops;
    int index = 1;
    for (const QString &entry : plan) {
        const QString src = QDir(root).filePath(entry.section(u'>', 0, 0));
        const QString dst = naming::join_path(naming::parent_path(src), entry.section(u'>', 1));
        ops.append(RenameOp {
            naming::norm_path(src), QStringLiteral("%1").arg(index++, 3, 10, QChar(u'0')), src, dst });
    }
    return ops;
}

int next_serial()
{
    static int serial = 0;
    return ++serial;
}

// Files named as given, each holding its own name.
void create_files(const QString &folder, const QStringList &names)
{
    for (const QString &name : names)
        write_file(QDir(folder).filePath(name), name.toUtf8());
}

} // namespace

class TestCardDisks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }
    void cleanupTestCase() { m_card.reset(); }

    // On a card that ignores case, a name that differs from the file's own only in case is the
    // file itself: it goes through a temporary name (two logged steps) and never to "__DUP1";
    // another file holding the name under another case still is a conflict.
    void case_only_rename_on_a_card_data();
    void case_only_rename_on_a_card();
    // The plan shows the names the run gives: no "__DUP" for the file's own name in another case.
    void plan_of_a_case_only_change_on_a_card();
    // On a disk that keeps case, the same name in another case is another directory entry (a hard
    // link or another file): a conflict, and neither file is replaced.
    void other_case_on_a_case_sensitive_disk_data();
    void other_case_on_a_case_sensitive_disk();
    // A disk or folder that takes no rename stops the run at the first refusal, with one line,
    // and what was renamed elsewhere is rolled back.
    void refused_folder_stops_the_run_data();
    void refused_folder_stops_the_run();

private:
    // The card, mounted once for the tests that need it; empty with the reason when it cannot be.
    QString card_folder();

    std::unique_ptr<CardMount> m_card;
    QString m_card_why_not;
};

QString TestCardDisks::card_folder()
{
    if (!m_card && m_card_why_not.isEmpty()) {
        m_card = std::make_unique<CardMount>();
        if (!m_card->mount()) {
            m_card_why_not = m_card->why_not();
            m_card.reset();
        }
    }
    if (!m_card)
        return QString();
    const QString folder = QDir(m_card->path()).filePath(QStringLiteral("run%1").arg(next_serial()));
    QDir().mkpath(folder);
    return folder;
}

void TestCardDisks::case_only_rename_on_a_card_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<QStringList>("expected_steps");
    QTest::addColumn<int>("renamed");
    QTest::addColumn<QStringList>("final_state"); // exact names and the content each holds

    QTest::newRow("a file's own name in capitals")
        << QStringList { QStringLiteral("img_1.jpg") }
        << QStringList { QStringLiteral("img_1.jpg>IMG_1.JPG") }
        << QStringList { QStringLiteral("img_1.jpg>T"), QStringLiteral("T>IMG_1.JPG") } << 1
        << QStringList { QStringLiteral("IMG_1.JPG=img_1.jpg") };
    QTest::newRow("a folder's label changed case, beside a plain rename")
        << QStringList { QStringLiteral("2016-08-16___001___paris__IMG_1.HEIC"), QStringLiteral("b.jpg") }
        << QStringList { QStringLiteral(
                             "2016-08-16___001___paris__IMG_1.HEIC>2016-08-16___001___Paris__IMG_1.HEIC"),
               QStringLiteral("b.jpg>c.jpg") }
        << QStringList { QStringLiteral("2016-08-16___001___paris__IMG_1.HEIC>T"),
               QStringLiteral("T>2016-08-16___001___Paris__IMG_1.HEIC"), QStringLiteral("b.jpg>c.jpg") }
        << 2
        << QStringList { QStringLiteral(
                             "2016-08-16___001___Paris__IMG_1.HEIC=2016-08-16___001___paris__IMG_1.HEIC"),
               QStringLiteral("c.jpg=b.jpg") };
    QTest::newRow("another file holds the name in another case")
        << QStringList { QStringLiteral("a.jpg"), QStringLiteral("x.jpg") }
        << QStringList { QStringLiteral("a.jpg>X.JPG") }
        << QStringList { QStringLiteral("a.jpg>X__DUP1.JPG") } << 1
        << QStringList { QStringLiteral("X__DUP1.JPG=a.jpg"), QStringLiteral("x.jpg=x.jpg") };
}

void TestCardDisks::case_only_rename_on_a_card()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, plan);
    QFETCH(QStringList, expected_steps);
    QFETCH(int, renamed);
    QFETCH(QStringList, final_state);
    const QString folder = card_folder();
    if (folder.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no card can be mounted here: ") + m_card_why_not));
    create_files(folder, files);
    QList<RenameOp> ops = make_ops(folder, plan);
    ExecutorHarness harness(QStringLiteral("card_recovery_%1").arg(next_serial()));
    const ExecutionResult result = harness.run(ops);

    QVERIFY2(result.success, qPrintable(harness.log_lines.join(u'\n')));
    QCOMPARE(result.processed_count, renamed);
    QCOMPARE(harness.step_names(), expected_steps);
    QCOMPARE(folder_state(folder), final_state);
    QCOMPARE(UndoLogManager::load_actions(harness.undo_log.path()), harness.steps);

    // The steps, reversed, give every file back its name in its old case.
    engine::RollbackCallbacks rollback;
    const RollbackStats undone = engine::_rollback_rename_actions(harness.steps, rollback);
    QCOMPARE(undone.errors, 0);
    QCOMPARE(undone.undone, int(harness.steps.size()));
    QStringList before;
    for (const QString &name : files)
        before << name + u'=' + name;
    before.sort();
    QCOMPARE(folder_state(folder), before);
}

void TestCardDisks::plan_of_a_case_only_change_on_a_card()
{
    const QString root = card_folder();
    if (root.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no card can be mounted here: ") + m_card_why_not));
    const QString folder = QDir(root).filePath(QStringLiteral("20160816_Paris"));
    create_files(folder,
        { QStringLiteral("2016-08-16___001___paris___08.00.00__IMG_1.jpg"),
            QStringLiteral("2016-08-16___001___paris___08.00.00__IMG_1.xmp") });
    auto record = std::make_shared<FileInfo>();
    record->path = QDir(folder).filePath(QStringLiteral("2016-08-16___001___paris___08.00.00__IMG_1.jpg"));
    record->capture_time = LocalDateTime(QDate(2016, 8, 16), QTime(8, 0));
    RenamePlanner planner({}, {}, {}, [](const QString &dst, const QSet<QString> &reserved) {
        return naming::resolve_conflict_dst(dst, reserved, QStringLiteral("unique_suffix"));
    });
    const auto plan = planner.build_ops({ record }, 3, [](const FileInfo &, long long) {
        return QStringLiteral("2016-08-16___001___Paris___08.00.00__IMG_1.jpg");
    });
    QVERIFY(plan);
    QStringList targets;
    for (const RenameOp &op : plan->ops)
        targets << naming::base_name(op.dst);
    QCOMPARE(targets,
        (QStringList { QStringLiteral("2016-08-16___001___Paris___08.00.00__IMG_1.jpg"),
            QStringLiteral("2016-08-16___001___Paris___08.00.00__IMG_1.xmp") }));

    QList<RenameOp> ops = plan->ops;
    ExecutorHarness harness(QStringLiteral("card_recovery_%1").arg(next_serial()));
    QVERIFY(harness.run(ops).success);
    QCOMPARE(list_names(folder),
        (QStringList { QStringLiteral("2016-08-16___001___Paris___08.00.00__IMG_1.jpg"),
            QStringLiteral("2016-08-16___001___Paris___08.00.00__IMG_1.xmp") }));
}

void TestCardDisks::other_case_on_a_case_sensitive_disk_data()
{
    QTest::addColumn<bool>("hard_link");
    QTest::newRow("a hard link of the file") << true;
    QTest::newRow("another file") << false;
}

void TestCardDisks::other_case_on_a_case_sensitive_disk()
{
    QFETCH(bool, hard_link);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("img_1.jpg"));
    const QString other = dir.filePath(QStringLiteral("IMG_1.JPG"));
    write_file(source, "mine");
    if (hard_link)
        QVERIFY(::link(QFile::encodeName(source).constData(), QFile::encodeName(other).constData()) == 0);
    else
        write_file(other, "someone else's");
    if (QFileInfo(dir.filePath(QStringLiteral("IMG_1.jpg"))).exists())
        QSKIP("the temporary folder's disk ignores case");
    QList<RenameOp> ops = make_ops(dir.path(), { QStringLiteral("img_1.jpg>IMG_1.JPG") });
    ExecutorHarness harness(QStringLiteral("card_recovery_%1").arg(next_serial()));
    const ExecutionResult result = harness.run(ops);
    QVERIFY(result.success);
    QCOMPARE(harness.step_names(), QStringList { QStringLiteral("img_1.jpg>IMG_1__DUP1.JPG") });
    QCOMPARE(read_all(other), hard_link ? QByteArray("mine") : QByteArray("someone else's"));
    QCOMPARE(read_all(dir.filePath(QStringLiteral("IMG_1__DUP1.JPG"))), QByteArray("mine"));
}

void TestCardDisks::refused_folder_stops_the_run_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only disk") << QStringLiteral("read-only") << QStringLiteral("Read-only file system");
    QTest::newRow("write-protected folder")
        << QStringLiteral("no-write") << QStringLiteral("Permission denied");
    QTest::newRow("immutable folder")
        << QStringLiteral("immutable") << QStringLiteral("Operation not permitted");
}

void TestCardDisks::refused_folder_stops_the_run()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString writable = dir.filePath(QStringLiteral("home"));
    QString refused = dir.filePath(QStringLiteral("card"));
    QStringList card_files;
    for (int i = 1; i <= 20; ++i)
        card_files << QStringLiteral("IMG_%1.JPG").arg(i);
    create_files(writable, { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    create_files(refused, card_files);

    std::unique_ptr<ReadOnlyView> view;
    std::function<void()> unprotect;
    const auto restore = qScopeGuard([&unprotect] {
        if (unprotect)
            unprotect();
    });
    if (how == QLatin1String("read-only")) {
        view = std::make_unique<ReadOnlyView>(refused);
        if (!view->ok())
            QSKIP(qPrintable(view->why_not()));
        refused = view->path();
    } else if (how == QLatin1String("no-write")) {
        if (::geteuid() == 0)
            QSKIP("root may write into a write-protected folder");
        QVERIFY(QFile::setPermissions(refused, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        unprotect = [refused] {
            QFile::setPermissions(
                refused, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
    } else {
        if (::geteuid() != 0
            || QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), refused }) != 0)
            QSKIP("the folder cannot be made immutable here (needs root and chattr)");
        unprotect = [refused] {
            QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), refused });
        };
    }

    QStringList plan { QStringLiteral("home/a.jpg>a1.jpg"), QStringLiteral("home/b.jpg>b1.jpg") };
    for (const QString &name : card_files)
        plan << QStringLiteral("%1/%2>new_%2").arg(refused, name);
    QList<RenameOp> ops = make_ops(dir.path(), plan);
    ExecutorHarness harness(QStringLiteral("card_recovery_%1").arg(next_serial()));
    const ExecutionResult result = harness.run(ops);

    const QString stop_line = QStringLiteral("Error: files in %1 cannot be renamed (%2); the run stops here.")
                                  .arg(QDir::toNativeSeparators(refused), reason);
    QVERIFY(!result.success);
    QCOMPARE(result.error_count, 1);
    QCOMPARE(unstamped(result.error_messages), QStringList { stop_line });
    // The two files renamed before it are given their names back.
    QCOMPARE(harness.step_names(),
        (QStringList { QStringLiteral("a.jpg>a1.jpg"), QStringLiteral("b.jpg>b1.jpg") }));
    QVERIFY(harness.rollback && harness.rollback->ok);
    QCOMPARE(list_names(writable), (QStringList { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") }));
    QStringList card_now = list_names(refused);
    card_files.sort();
    QCOMPARE(card_now, card_files);
}

QTEST_GUILESS_MAIN(TestCardDisks)
#include "test_card_disks.moc"
