/*
 * Feeds made-up media records to the rename planner and checks which operations it returns,
 * without carrying out a rename. A short text entry becomes a metadata record and, unless flagged
 * as missing, a file in a temporary folder. The planner groups the records by day, numbers them
 * and calls back for each new name, and the tests compare the sources, indexes, counts and log
 * lines it gives. Further cases cover letter case, indexes too wide for their digits with the
 * warning built from them, and a stop request during planning.
 */
#include "engine/plan_summary.h"
#include "engine/planner.h"
#include "naming/rules.h"

#include "test_support.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

namespace {

// "folder/name|capture time as a name writes it|flags": flags F = dated by its folder, M = file missing on
// disk, V = video duration 000002.
FileInfoPtr make_record(const QString &root, const QString &entry)
{
    // An entry needs at least two fields, as at(1) has no fallback. The flags may be left out:
    // value(2) then gives an empty string, so no flag is set and the file is written.
    const QStringList parts = entry.split(u'|');
    auto info = std::make_shared<FileInfo>();
    info->path = QDir(root).filePath(parts.at(0));
    info->capture_time = capture_time_of(parts.at(1));
    const QString flags = parts.value(2);
    info->is_folder_date_fallback = flags.contains(u'F');
    info->video_duration = flags.contains(u'V') ? QStringLiteral("000002") : QString();
    if (!flags.contains(u'M'))
        write_file(info->path);
    return info;
}

// The width 3 and the template are fixed here, so a test that uses this callback must also pass 3
// digits to build_ops. Otherwise the index in the name and the operation's index_string would
// differ in width.
QString generate_new_filename(const FileInfo &info, long long index)
{
    return naming::build_new_filename(info.path, name_date_time(info), index, info.is_panorama,
        info.is_live_photo, info.video_duration, 3, NameTemplate::A1);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after. There are no fields: each test builds its own folder, records and
// planner, so the tests can run alone or in any order.
class TestPlanner : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase() { isolate_home(); }

    // One dated folder: a photo, a Live Photo pair and two files dated by the folder. The folder-dated
    // files sort first (midnight) but are numbered in a block after the real captures.
    void worked_example()
    {
        // The destructor removes the folder with its files, also when a failed check returns from
        // the test early.
        QTemporaryDir dir;
        const FileInfoList records = {
            make_record(dir.path(), QStringLiteral("20160816___Paris/old1.jpg|2016-08-16|F")),
            make_record(dir.path(), QStringLiteral("20160816___Paris/old2.jpg|2016-08-16|F")),
            make_record(dir.path(), QStringLiteral("20160816___Paris/IMG_0001.HEIC|2016-08-16_08.00.00")),
            make_record(dir.path(), QStringLiteral("20160816___Paris/IMG_0002.HEIC|2016-08-16_08.05.00")),
            make_record(dir.path(), QStringLiteral("20160816___Paris/IMG_0002.MOV|2016-08-16_08.05.00|V")),
        };
        QStringList log;
        // The callbacks are the log sink, the stop test and the function that turns a path into
        // its comparison key. The other tests leave empty those they do not look at, so the
        // planner has to work without them.
        RenamePlanner planner([&](const LogEvent &l) { log << l.text(); }, [] { return false; },
            [](const QString &p) { return naming::norm_path(p); });
        const auto plan = planner.build_ops(records, 3, generate_new_filename);
        // A failed QVERIFY returns from the test, so the lines below never dereference an empty
        // result.
        QVERIFY(plan);
        const QString folder = dir.filePath(QStringLiteral("20160816___Paris"));
        // The two halves of the Live Photo share index 002, so five files use only four numbers.
        // The folder-dated block starts at 100 here, not at 003, and its names carry no time of
        // day.
        const QList<std::tuple<QString, QString, QString>> expected = {
            {QStringLiteral("IMG_0001.HEIC"), QStringLiteral("001"), QStringLiteral("2016-08-16___001___Paris___08.00.00__IMG_0001.HEIC")},
            {QStringLiteral("IMG_0002.HEIC"), QStringLiteral("002"), QStringLiteral("2016-08-16___002___Paris___08.05.00___LIVE__IMG_0002.HEIC")},
            {QStringLiteral("IMG_0002.MOV"), QStringLiteral("002"), QStringLiteral("2016-08-16___002___Paris___08.05.00___000002___LIVE__IMG_0002.MOV")},
            {QStringLiteral("old1.jpg"), QStringLiteral("100"), QStringLiteral("2016-08-16___100___Paris__old1.jpg")},
            {QStringLiteral("old2.jpg"), QStringLiteral("101"), QStringLiteral("2016-08-16___101___Paris__old2.jpg")},
        };
        // Compared before the loop, because at(i) would run past the end of a shorter list of
        // operations.
        QCOMPARE(plan->ops.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const auto &[source, index, target] = expected.at(i);
            const RenameOp &op = plan->ops.at(i);
            QCOMPARE(op.src, QDir(folder).filePath(source));
            QCOMPARE(op.id, naming::norm_path(op.src));
            QCOMPARE(op.index_string, index);
            QCOMPARE(op.dst, QDir(folder).filePath(target));
        }
        QCOMPARE(plan->total_files, 5);
        QCOMPARE(plan->no_action_count, 0);
        QCOMPARE(log, (QStringList{QString(), QStringLiteral("Processing date: 20160816")}));
    }

    void numbering_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("expected"); // "name:index" of each operation, in order
        QTest::addColumn<int>("no_action_count");
        QTest::addColumn<QStringList>("log");

        // The first file already has the name that index 1 would give it, so it counts as no
        // action. It still uses up 001, which is why the later capture gets 002.
        QTest::newRow("already named file keeps its index")
            << QStringList{QStringLiteral("Trip/2016-08-16___001___Trip___08.00.00__IMG_1.JPG|2016-08-16_08.00.00"),
                           QStringLiteral("Trip/IMG_2.JPG|2016-08-16_09.00.00")}
            << QStringList{QStringLiteral("IMG_2.JPG:002")} << 1
            << QStringList{QString(), QStringLiteral("Processing date: 20160816")};
        // With no real capture on the day there is no block to stay behind, so numbering starts at
        // 001 and not at 100 as in the worked example.
        QTest::newRow("day of folder-dated files numbers from 1")
            << QStringList{QStringLiteral("20160816___Trip/a.jpg|2016-08-16|F"),
                           QStringLiteral("20160816___Trip/b.jpg|2016-08-16|F")}
            << QStringList{QStringLiteral("a.jpg:001"), QStringLiteral("b.jpg:002")} << 0
            << QStringList{QString(), QStringLiteral("Processing date: 20160816")};
        // The index belongs to the day and not to the folder: x.jpg in Lyon takes 001 and y.jpg in
        // Nice goes on with 002. z.jpg, a day later, starts again at 001.
        QTest::newRow("two folders share a day, next day restarts")
            << QStringList{QStringLiteral("Lyon/x.jpg|2016-08-16_08.00.00"), QStringLiteral("Nice/y.jpg|2016-08-16_09.00.00"),
                           QStringLiteral("Nice/z.jpg|2016-08-17_07.00.00")}
            << QStringList{QStringLiteral("x.jpg:001"), QStringLiteral("y.jpg:002"), QStringLiteral("z.jpg:001")} << 0
            << QStringList{QString(), QStringLiteral("Processing date: 20160816"), QStringLiteral("Processing date: 20160817")};
        // The missing file takes 001 before it is dropped, so the file after it gets 002. It ends
        // up in the no-action count and leaves an error line in the log.
        QTest::newRow("vanished file is skipped, its index stays used")
            << QStringList{QStringLiteral("Trip/gone.jpg|2016-08-16_08.00.00|M"), QStringLiteral("Trip/here.jpg|2016-08-16_09.00.00")}
            << QStringList{QStringLiteral("here.jpg:002")} << 1
            << QStringList{QString(), QStringLiteral("Processing date: 20160816"),
                           QStringLiteral("Error: file not found, skipped: gone.jpg")};
        // No records still give a plan, an empty one, and not the missing result that means a
        // stop. Even the blank first log line is absent.
        QTest::newRow("empty input") << QStringList() << QStringList() << 0 << QStringList();
    }

    void numbering()
    {
        // QFETCH finds a column by the variable's name and type, so both must match the addColumn
        // calls.
        QFETCH(QStringList, records);
        QFETCH(QStringList, expected);
        QFETCH(int, no_action_count);
        QFETCH(QStringList, log);
        QTemporaryDir dir;
        FileInfoList infos;
        for (const QString &entry : records)
            infos << make_record(dir.path(), entry);
        QStringList lines;
        RenamePlanner planner([&](const LogEvent &l) { lines << l.text(); }, {}, {});
        const auto plan = planner.build_ops(infos, 3, generate_new_filename);
        QVERIFY(plan);
        QStringList got;
        for (const RenameOp &op : plan->ops)
            got << naming::base_name(op.src) + u':' + op.index_string;
        QCOMPARE(got, expected);
        // The total covers every record handed in, including those that are missing or already
        // well named.
        QCOMPARE(plan->total_files, records.size());
        QCOMPARE(plan->no_action_count, no_action_count);
        QCOMPARE(unstamped(lines), log);
    }

    // A name that differs only in letter case is the same file on Windows: no operation there.
    void case_only_difference_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("operations");
        QTest::newRow("windows") << int(OsPlatform::Windows) << 0;
        QTest::newRow("posix") << int(OsPlatform::Other) << 1;
    }

    void case_only_difference()
    {
        QFETCH(int, platform);
        QFETCH(int, operations);
        QTemporaryDir dir;
        const FileInfoList infos = {make_record(dir.path(), QStringLiteral("Trip/img.jpg|2016-08-16_08.00.00"))};
        // The path key comes from the test, so the rules of both platforms are checked on
        // whichever system runs it. With the Windows rules img.jpg and IMG.JPG get the same key,
        // and the planner sees nothing to rename.
        RenamePlanner planner(
            {}, {}, [platform](const QString &p) { return naming::norm_path(p, OsPlatform(platform)); });
        const auto plan = planner.build_ops(infos, 3, [](const FileInfo &, long long) { return QStringLiteral("IMG.JPG"); });
        QVERIFY(plan);
        QCOMPARE(plan->ops.size(), operations);
        // The single record is either an operation or a no-action file, so the two counts add up
        // to 1.
        QCOMPARE(plan->no_action_count, 1 - operations);
    }

    // The stop test is asked before every unit and every member; any positive answer gives no plan.
    // A day whose highest index needs more digits than the plan gives breaks the order of its names
    // ("___1000___" sorts before "___999___"): the plan names the day, its highest index and the digits
    // it needs, and the warning says so. Folder-dated files count: they are numbered after the captures.
    void index_wider_than_its_digits_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<QList<int>>("captures"); // per day from 2016-08-16: dated by their metadata
        QTest::addColumn<QList<int>>("folder_dated"); // per day: dated by their folder
        QTest::addColumn<QStringList>("expected"); // "day highest digits"

        QTest::newRow("fits exactly") << 1 << QList<int>{9} << QList<int>{0} << QStringList();
        QTest::newRow("one past") << 1 << QList<int>{10} << QList<int>{0}
                                  << QStringList{QStringLiteral("2016-08-16 10 2")};
        // 95 captures and five folder-dated files bring the highest index to 100, one more than
        // two digits can hold.
        QTest::newRow("folder-dated files push it past")
            << 2 << QList<int>{95} << QList<int>{5} << QStringList{QStringLiteral("2016-08-16 100 3")};
        // The first day ends at 3 and is not reported. The second ends at 12, and the third
        // reaches 10 only through its one folder-dated file after nine captures.
        QTest::newRow("only the long day")
            << 1 << QList<int>{3, 12, 9} << QList<int>{0, 0, 1}
            << QStringList{QStringLiteral("2016-08-17 12 2"), QStringLiteral("2016-08-18 10 2")};
    }

    void index_wider_than_its_digits()
    {
        QFETCH(int, digits);
        QFETCH(QList<int>, captures);
        QFETCH(QList<int>, folder_dated);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        FileInfoList infos;
        // Both lists are indexed by day, so a row must give them the same length, with 0 for a day
        // without folder-dated files.
        for (int day = 0; day < captures.size(); ++day) {
            const QString date = QDate(2016, 8, 16).addDays(day).toString(Qt::ISODate);
            // Drops the dashes: "2016-08-16" becomes "20160816___Trip/", the folder form that
            // carries a date.
            const QString folder = date.left(4) + date.mid(5, 2) + date.right(2) + QStringLiteral("___Trip/");
            for (int i = 0; i < folder_dated.at(day); ++i)
                infos << make_record(dir.path(), folder + QStringLiteral("old%1.jpg|%2|F").arg(i).arg(date));
            for (int i = 0; i < captures.at(day); ++i) {
                // One second apart, so each capture of a day has its own time and a clear place in
                // the order: i = 11 gives 08.00.11.
                const QString time = QTime(8, 0).addSecs(i).toString(QStringLiteral("HH.mm.ss"));
                infos << make_record(dir.path(), folder + QStringLiteral("IMG_%1.jpg|%2_%3").arg(i).arg(date, time));
            }
        }
        RenamePlanner planner({}, {}, [](const QString &p) { return naming::norm_path(p); });
        // The shared callback always writes three digits, so this one passes on the width under
        // test.
        const auto plan = planner.build_ops(infos, digits, [digits](const FileInfo &info, long long index) {
            return naming::build_new_filename(
                info.path, name_date_time(info), index, false, false, QString(), digits, NameTemplate::A1);
        });
        QVERIFY(plan);
        QStringList got;
        for (const IndexOverflow &overflow : plan->index_overflows)
            got << QStringLiteral("%1 %2 %3").arg(overflow.day).arg(overflow.highest_index).arg(overflow.digits_needed);
        QCOMPARE(got, expected);

        const PlanSummary summary = summarise_plan(*plan, digits);
        // None of the generated files already has its final name, so each must appear as a rename.
        QCOMPARE(summary.file_renames, infos.size());
        QCOMPARE(summary.sidecar_renames, 0);
        const QString warning = index_overflow_text(summary);
        QCOMPARE(warning.isEmpty(), expected.isEmpty());
        for (const IndexOverflow &overflow : plan->index_overflows)
            QVERIFY2(warning.contains(QStringLiteral("%1 (%2)").arg(overflow.day).arg(overflow.highest_index)),
                qPrintable(warning));
        if (!expected.isEmpty()) {
            // Holds because each overflowing row needs exactly one digit more, 1 to 2 or 2 to 3. A
            // row that jumps two widths would need another expected value.
            QVERIFY2(warning.contains(QStringLiteral("set Index to %1 digits").arg(digits + 1)), qPrintable(warning));
        }
    }

    void stop_request_data()
    {
        QTest::addColumn<int>("answers_before_stop");
        // The last row needs the planner to ask at least six times for three files: five answers
        // let it go on and the sixth stops it.
        for (int n : {0, 1, 2, 3, 5})
            QTest::newRow(qPrintable(QStringLiteral("after %1 checks").arg(n))) << n;
    }

    void stop_request()
    {
        QFETCH(int, answers_before_stop);
        QTemporaryDir dir;
        const FileInfoList infos = {make_record(dir.path(), QStringLiteral("T/a.jpg|2016-08-16_08.00.00")),
                                    make_record(dir.path(), QStringLiteral("T/b.jpg|2016-08-17_08.00.00")),
                                    make_record(dir.path(), QStringLiteral("T/c.jpg|2016-08-17|F"))};
        int checks = 0;
        // The counter is captured by reference and grows with each question. With 2, the first two
        // calls see 0 and 1 and answer no, and the third sees 2 and answers yes.
        RenamePlanner planner({}, [&] { return checks++ >= answers_before_stop; }, {});
        // A stop must not hand back the part planned so far, since a caller could take it for the
        // whole plan.
        QVERIFY(!planner.build_ops(infos, 3, generate_new_filename).has_value());
        QCOMPARE(list_names(dir.filePath(QStringLiteral("T"))),
                 (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
    }
};

// Creates a QCoreApplication, so no display is needed. The .moc include below is required because
// a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestPlanner)
#include "test_planner.moc"
