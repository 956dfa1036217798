// Which files share one index: a Live Photo's still and video, a raw file with its still (and a
// Live Photo's video too).
#include "naming/rules.h"
#include "naming/shot_units.h"
#include "selection/media_formats.h"

#include <QTest>

namespace {

// "dir/name@YYYYMMDD" entries become records in the order given (the capture order); an empty name
// gives a record without a file.
FileInfoList make_records(const QStringList &entries)
{
    FileInfoList records;
    for (const QString &entry : entries) {
        auto info = std::make_shared<FileInfo>();
        const QStringList parts = entry.split(u'@');
        // "@20160816" splits into an empty first part, so that record gets a null path. Other
        // entries get the /media/ prefix, which describe() cuts off again by its length.
        info->path = parts.at(0).isEmpty() ? QString() : QStringLiteral("/media/") + parts.at(0);
        // An entry without "@" falls back to 20160816, so such records share one day. The time is
        // midnight throughout, which leaves the day as the only difference in capture time between
        // two records.
        info->capture_time = LocalDateTime(
            QDate::fromString(parts.value(1, QStringLiteral("20160816")), QStringLiteral("yyyyMMdd")),
            QTime(0, 0));
        records.append(info);
    }
    return records;
}

// Units as "a+b | c", "*" marking the Live Photo marker.
QString describe(const QList<FileInfoList> &units)
{
    QStringList texts;
    for (const FileInfoList &unit : units) {
        QStringList members;
        // A record without a file has an empty path and adds an empty text, so its unit shows as
        // nothing next to the " | ".
        for (const FileInfoPtr &info : unit)
            members.append(
                info->path.mid(QStringLiteral("/media/").size()) + (info->is_live_photo ? "*" : ""));
        texts.append(members.join(u'+'));
    }
    return texts.join(QStringLiteral(" | "));
}

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name without the
// ending once per row. Both tables drive build_shot_units(), the first with live_photo_role, the
// second with shot_role_of_extension, which also takes raw files.
class TestShotUnits : public QObject
{
    Q_OBJECT

private slots:
    void live_photo_pairs_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("units"); // "*" marks IsLivePhoto

        QTest::newRow("still and video pair, still first")
            << QStringList{"a/IMG_1234.HEIC", "a/IMG_1234.MOV"} << "a/IMG_1234.HEIC*+a/IMG_1234.MOV*";
        // The video comes first in the records and the unit stands ahead of IMG_0001, so the pair
        // takes the place of its earliest member while the still leads inside it. A raw file does
        // not pull a shot forward like this; see "the shot sorts by its still".
        QTest::newRow("video sorted first still leads the unit")
            << QStringList{"a/IMG_1234.MOV", "a/IMG_0001.JPG", "a/IMG_1234.heic"}
            << "a/IMG_1234.heic*+a/IMG_1234.MOV* | a/IMG_0001.JPG";
        // Two stills and a video share the name, so nothing tells which still the video goes with;
        // all three stay single and unmarked.
        QTest::newRow("three of one name are never a pair")
            << QStringList{"a/IMG_1234.JPG", "a/IMG_1234.HEIC", "a/IMG_1234.MOV"}
            << "a/IMG_1234.JPG | a/IMG_1234.HEIC | a/IMG_1234.MOV";
        QTest::newRow("different folders") << QStringList{"a/IMG_1234.HEIC", "b/IMG_1234.MOV"}
                                           << "a/IMG_1234.HEIC | b/IMG_1234.MOV";
        QTest::newRow("different days") << QStringList{"a/IMG_1234.HEIC@20160816", "a/IMG_1234.MOV@20160817"}
                                        << "a/IMG_1234.HEIC | a/IMG_1234.MOV";
        QTest::newRow("mp4 is not a live video") << QStringList{"a/IMG_1234.HEIC", "a/IMG_1234.MP4"}
                                                 << "a/IMG_1234.HEIC | a/IMG_1234.MP4";
        QTest::newRow("two stills") << QStringList{"a/IMG_1234.JPG", "a/IMG_1234.HEIC"}
                                    << "a/IMG_1234.JPG | a/IMG_1234.HEIC";
        // The video's stem has an extra ___000003 part, so the two stems are not equal as a whole
        // and pairing cannot rest on comparing them.
        QTest::newRow("renamed pair keeps its token")
            << QStringList{"a/2016-08-16___002___a___08.30.05___LIVE__IMG_1002.HEIC",
                           "a/2016-08-16___002___a___08.30.05___000003___LIVE__IMG_1002.MOV"}
            << "a/2016-08-16___002___a___08.30.05___LIVE__IMG_1002.HEIC*+"
               "a/2016-08-16___002___a___08.30.05___000003___LIVE__IMG_1002.MOV*";
        QTest::newRow("record without a file stands alone")
            << QStringList{"@20160816", "a/IMG_1.JPEG", "a/IMG_1.mov"} << " | a/IMG_1.JPEG*+a/IMG_1.mov*";
        QTest::newRow("days keep their order")
            << QStringList{"a/IMG_9.MOV@20160815", "a/IMG_9.JPG@20160815", "a/IMG_1.JPG@20160816"}
            << "a/IMG_9.JPG*+a/IMG_9.MOV* | a/IMG_1.JPG";
    }

    void live_photo_pairs()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, units);
        // The "*" in the result comes from is_live_photo on these records. make_records() does not
        // set it, so a marker can only come from build_shot_units().
        const FileInfoList infos = make_records(records);
        QCOMPARE(describe(naming::build_shot_units(infos, naming::live_photo_role)), units);
    }

    void units_share_the_callers_records()
    {
        const FileInfoList infos = make_records({"a/IMG_5.HEIC", "a/IMG_5.MOV"});
        const QList<FileInfoList> units = naming::build_shot_units(infos, naming::live_photo_role);
        QCOMPARE(units.size(), 1);
        // Comparing the raw pointers shows that the unit holds the caller's record and not a copy,
        // so a marker set through the unit is seen through infos too.
        QCOMPARE(units.at(0).at(0).get(), infos.at(0).get());
        QVERIFY(infos.at(0)->is_live_photo && infos.at(1)->is_live_photo);
        QVERIFY(!infos.at(0)->is_folder_date_fallback);
    }
    void shots_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("units");

        QTest::newRow("raw and JPEG")
            << QStringList { "a/DSC_0042.NEF", "a/DSC_0042.JPG" } << "a/DSC_0042.JPG+a/DSC_0042.NEF";
        // The input runs video, raw, still and the result still, raw, video, so members are
        // ordered by role and not by capture order. The raw file joins the unit but stays
        // unmarked.
        QTest::newRow("raw, HEIC and Live Photo video: only still and video are Live")
            << QStringList { "a/IMG_0001.MOV", "a/IMG_0001.DNG", "a/IMG_0001.HEIC" }
            << "a/IMG_0001.HEIC*+a/IMG_0001.DNG+a/IMG_0001.MOV*";
        QTest::newRow("a raw file alone")
            << QStringList { "a/DSC_0042.NEF", "a/DSC_0043.JPG" } << "a/DSC_0042.NEF | a/DSC_0043.JPG";
        QTest::newRow("two raws of different shots")
            << QStringList { "a/DSC_0042.NEF", "a/DSC_0042.JPG", "a/DSC_0043.NEF", "a/DSC_0043.JPG" }
            << "a/DSC_0042.JPG+a/DSC_0042.NEF | a/DSC_0043.JPG+a/DSC_0043.NEF";
        QTest::newRow("raw in another folder is not the JPEG's shot")
            << QStringList { "a/DSC_0042.JPG", "raw/DSC_0042.NEF" } << "a/DSC_0042.JPG | raw/DSC_0042.NEF";
        QTest::newRow("letter case differs")
            << QStringList { "a/dsc_0042.nef", "a/DSC_0042.JPG" } << "a/DSC_0042.JPG+a/dsc_0042.nef";
        QTest::newRow("Live Photo whose names differ in case")
            << QStringList { "a/img_1234.heic", "a/IMG_1234.MOV" } << "a/img_1234.heic*+a/IMG_1234.MOV*";
        // The NEF is first in the list, yet DSC_0001.JPG comes out ahead: the shot stands where
        // its JPG stood, in third place, and not where the raw file stood.
        QTest::newRow("the shot sorts by its still") << QStringList { "a/DSC_0042.NEF", "a/DSC_0001.JPG",
            "a/DSC_0042.JPG" } << "a/DSC_0001.JPG | a/DSC_0042.JPG+a/DSC_0042.NEF";
        QTest::newRow("different days") << QStringList { "a/DSC_0042.NEF@20160816",
            "a/DSC_0042.JPG@20160817" } << "a/DSC_0042.NEF | a/DSC_0042.JPG";
        QTest::newRow("two raws and a still are no shot") << QStringList { "a/IMG_1.CR2", "a/IMG_1.DNG",
            "a/IMG_1.JPG" } << "a/IMG_1.CR2 | a/IMG_1.DNG | a/IMG_1.JPG";
        QTest::newRow("raw and video without a still")
            << QStringList { "a/IMG_1.DNG", "a/IMG_1.MOV" } << "a/IMG_1.DNG | a/IMG_1.MOV";
        // The PNG shares the stem without fitting the shot, and it breaks up even the NEF and the
        // JPG, which would form a unit without it.
        QTest::newRow("another kind of file among them") << QStringList { "a/IMG_1.NEF", "a/IMG_1.JPG",
            "a/IMG_1.PNG" } << "a/IMG_1.NEF | a/IMG_1.JPG | a/IMG_1.PNG";
        QTest::newRow("a renamed shot stays one") << QStringList {
            "a/2004-06-09___001___16.02.35__DSC_0042.NEF", "a/2004-06-09___001___16.02.35__DSC_0042.JPG"
        } << "a/2004-06-09___001___16.02.35__DSC_0042.JPG+a/2004-06-09___001___16.02.35__DSC_0042.NEF";
    }

    void shots()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, units);
        QCOMPARE(describe(naming::build_shot_units(make_records(records), shot_role_of_extension)), units);
    }

    // Grouping alone marks nothing: the window asks it about rows already shown.
    void grouping_leaves_the_records_alone()
    {
        // The same three kinds of file give a marked unit in shots(). group_shots() reports the
        // Live Photo on the unit it returns, so a caller can ask without changing its records.
        const FileInfoList infos = make_records({ "a/IMG_5.HEIC", "a/IMG_5.DNG", "a/IMG_5.MOV" });
        const QList<ShotUnit> units = naming::group_shots(infos, shot_role_of_extension);
        QCOMPARE(units.size(), 1);
        QVERIFY(units.first().live_photo);
        QVERIFY(
            std::none_of(infos.begin(), infos.end(), [](const FileInfoPtr &i) { return i->is_live_photo; }));
    }
};

// The guiless main starts a QCoreApplication, so no display is needed. The .moc include has to
// follow because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestShotUnits)
#include "test_shot_units.moc"
