// Steps that follow another step (a sidecar after its media file) through the executor: they
// take the name their media file really got, wait for it, stay when it stays, and are undone and
// rolled back like every other step.
#include "engine/executor.h"
#include "executor_harness.h"
#include "engine/rollback.h"
#include "naming/rules.h"

#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "A>B" is a step; "A>B@M" a step that follows the step of file M; "#U" at the end puts the step
// in the unit of file U (a Live Photo's video in its still's).
QList<RenameOp> make_ops(const QString &folder, const QStringList &plan)
{
    const QDir dir(folder);
    QList<RenameOp> ops;
    for (const QString &entry : plan) {
        const QStringList unit_parts = entry.split(u'#');
        const QStringList parts = unit_parts.at(0).split(u'@');
        const QStringList ends = parts.at(0).split(u'>');
        const QString src = dir.filePath(ends.at(0));
        const QString follows = parts.size() > 1 ? naming::norm_path(dir.filePath(parts.at(1))) : QString();
        const QString unit
            = unit_parts.size() > 1 ? naming::norm_path(dir.filePath(unit_parts.at(1))) : QString();
        ops.append(RenameOp { naming::norm_path(src), QStringLiteral("001"), src, dir.filePath(ends.at(1)), 0,
            0, follows, unit });
    }
    return ops;
}

struct Run {
    ActionList steps;
    QStringList log;
    ExecutionResult result;
};

int next_log_folder()
{
    static int counter = 0;
    return ++counter;
}

// `stop_after`: a stop is requested once that many renames are made (-1: never).
Run execute(QList<RenameOp> ops, bool auto_rollback, int stop_after = -1)
{
    ExecutorHarness harness(QStringLiteral("sidecar_recovery_%1").arg(next_log_folder()));
    bool stop = stop_after == 0;
    harness.stop = [&stop] { return stop; };
    harness.after_step = [&stop, stop_after](int made) { stop = stop || made == stop_after; };
    Run run;
    run.result = harness.run(ops, auto_rollback);
    run.steps = harness.steps;
    run.log = harness.log_lines;
    return run;
}

} // namespace

class TestSidecarSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void follow_their_media_data()
    {
        QTest::addColumn<QStringList>("files"); // each holds its own name
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<bool>("auto_rollback");
        QTest::addColumn<QStringList>("after"); // "name=original name"
        QTest::addColumn<QString>("log_line"); // a line the run must log (unstamped), or empty

        QTest::newRow("stem form follows")
            << QStringList { "A.nef", "A.xmp" } << QStringList { "A.nef>B.nef", "A.xmp>B.xmp@A.nef" } << true
            << QStringList { "B.nef=A.nef", "B.xmp=A.xmp" } << QString();
        QTest::newRow("media target taken: the sidecar takes the same __DUP")
            << QStringList { "A.nef", "A.XMP", "B.nef" } << QStringList { "A.nef>B.nef", "A.XMP>B.XMP@A.nef" }
            << true << QStringList { "B.nef=B.nef", "B__DUP1.XMP=A.XMP", "B__DUP1.nef=A.nef" }
            << QStringLiteral("⚠️ Destination exists, auto-resolved: B.nef -> B__DUP1.nef");
        QTest::newRow("name form follows __DUP")
            << QStringList { "A.nef", "A.nef.xmp", "B.nef" }
            << QStringList { "A.nef>B.nef", "A.nef.xmp>B.nef.xmp@A.nef" } << true
            << QStringList { "B.nef=B.nef", "B__DUP1.nef=A.nef", "B__DUP1.nef.xmp=A.nef.xmp" } << QString();
        // The sidecar's name was taken after the preview: the file takes the __DUP its sidecar needs.
        QTest::newRow("sidecar target taken: the file takes the same __DUP")
            << QStringList { "A.nef", "A.xmp", "B.xmp" } << QStringList { "A.nef>B.nef", "A.xmp>B.xmp@A.nef" }
            << true << QStringList { "B.xmp=B.xmp", "B__DUP1.nef=A.nef", "B__DUP1.xmp=A.xmp" }
            << QStringLiteral("⚠️ Destination exists, auto-resolved: B.nef -> B__DUP1.nef");
        QTest::newRow("name-form sidecar target and its __DUP1 taken: __DUP2 for both")
            << QStringList { "A.nef", "A.nef.xmp", "B.nef.xmp", "B__DUP1.nef.xmp" }
            << QStringList { "A.nef>B.nef", "A.nef.xmp>B.nef.xmp@A.nef" } << true
            << QStringList { "B.nef.xmp=B.nef.xmp", "B__DUP1.nef.xmp=B__DUP1.nef.xmp", "B__DUP2.nef=A.nef",
                   "B__DUP2.nef.xmp=A.nef.xmp" }
            << QStringLiteral("⚠️ Destination exists, auto-resolved: B.nef -> B__DUP2.nef");
        QTest::newRow("swap of two shots with their sidecars")
            << QStringList { "A.nef", "A.xmp", "B.nef", "B.xmp" }
            << QStringList { "A.nef>B.nef", "A.xmp>B.xmp@A.nef", "B.nef>A.nef", "B.xmp>A.xmp@B.nef" } << true
            << QStringList { "A.nef=B.nef", "A.xmp=B.xmp", "B.nef=A.nef", "B.xmp=A.xmp" } << QString();
        QTest::newRow("chain: a sidecar waits for the name another sidecar frees")
            << QStringList { "A.nef", "A.xmp", "B.nef", "B.xmp" }
            << QStringList { "A.nef>B.nef", "A.xmp>B.xmp@A.nef", "B.nef>C.nef", "B.xmp>C.xmp@B.nef" } << true
            << QStringList { "B.nef=A.nef", "B.xmp=A.xmp", "C.nef=B.nef", "C.xmp=B.xmp" } << QString();
        QTest::newRow("media gone, rollback off: the sidecar keeps its name")
            << QStringList { "A.xmp", "C.jpg" }
            << QStringList { "A.nef>B.nef", "A.xmp>B.xmp@A.nef", "C.jpg>D.jpg" } << false
            << QStringList { "A.xmp=A.xmp", "D.jpg=C.jpg" }
            << QStringLiteral("Kept: A.xmp (A.nef was not renamed)");
        QTest::newRow("a failed run rolls the sidecars back too")
            << QStringList { "A.nef", "A.xmp", "A.nef.xmp" }
            << QStringList { "A.nef>B.nef", "A.xmp>B.xmp@A.nef", "A.nef.xmp>B.nef.xmp@A.nef",
                   "gone.jpg>x.jpg" }
            << true << QStringList { "A.nef=A.nef", "A.nef.xmp=A.nef.xmp", "A.xmp=A.xmp" }
            << QStringLiteral("❌ Errors occurred. Auto-rollback completed: ok 3, skipped 0, failed 0");
    }

    void follow_their_media()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, plan);
        QFETCH(bool, auto_rollback);
        QFETCH(QStringList, after);
        QFETCH(QString, log_line);
        QTemporaryDir dir;
        for (const QString &name : files)
            write_file(dir.filePath(name), name.toUtf8());
        const QStringList before = folder_state(dir.path());

        const Run run = execute(make_ops(dir.path(), plan), auto_rollback);
        QCOMPARE(folder_state(dir.path()), after);
        if (!log_line.isEmpty())
            QVERIFY2(unstamped(run.log).contains(log_line), qPrintable(run.log.join(u'\n')));
        if (!run.result.success)
            return;

        // Undone like any other run: every name comes back.
        engine::UndoCallbacks undo;
        QVERIFY(engine::undo_renames(engine::actions_to_variants(run.steps), undo));
        QCOMPARE(folder_state(dir.path()), before);
    }

    // A stop requested after any step ends the run only once every unit begun is complete: a file
    // and its sidecars, a Live Photo's still and video, are never parted.
    void stop_ends_after_the_unit_data()
    {
        QTest::addColumn<int>("stop_after"); // renames made when the stop comes
        QTest::addColumn<int>("renamed"); // files renamed when the run ends
        const int unit_end[] = { 0, 3, 3, 3, 6, 6, 6, 8, 8 };
        for (int k = 0; k <= 8; ++k)
            QTest::addRow("stop after step %d", k) << k << unit_end[k];
    }

    void stop_ends_after_the_unit()
    {
        QFETCH(int, stop_after);
        QFETCH(int, renamed);
        QTemporaryDir dir;
        const QStringList files { "A.nef", "A.xmp", "A.nef.xmp", "L.heic", "L.mov", "L.xmp", "C.jpg",
            "C.xmp" };
        for (const QString &name : files)
            write_file(dir.filePath(name), name.toUtf8());
        // A raw file with both sidecar forms, a Live Photo whose still has a sidecar, a photo with one.
        const QStringList plan { "A.nef>P.nef", "A.xmp>P.xmp@A.nef", "A.nef.xmp>P.nef.xmp@A.nef",
            "L.heic>Q.heic", "L.xmp>Q.xmp@L.heic", "L.mov>Q.mov#L.heic", "C.jpg>R.jpg", "C.xmp>R.xmp@C.jpg" };

        const Run run = execute(make_ops(dir.path(), plan), true, stop_after);
        QCOMPARE(run.steps.size(), renamed);
        QCOMPARE(run.result.processed_count, renamed);
        QCOMPARE(run.result.success, renamed == 8);
        // Whole units only: each stem is either all old or all new.
        const QStringList names = list_names(dir.path());
        for (const auto &[old_stem, new_stem] : { std::pair { "A", "P" }, { "L", "Q" }, { "C", "R" } }) {
            const bool moved = names.contains(QStringLiteral("%1.xmp").arg(new_stem));
            for (const QString &name : names) {
                if (name.startsWith(QLatin1String(moved ? old_stem : new_stem) + QLatin1Char('.')))
                    QFAIL(qPrintable(QStringLiteral("split unit: %1").arg(names.join(u' '))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSidecarSteps)
#include "test_sidecar_steps.moc"
