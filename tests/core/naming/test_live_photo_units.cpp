/*
 * Feeds lists of records to ren_media_build_live_photo_units and checks how it groups them and
 * which ones it marks as live photos. Each row gives its records in a short text form that
 * make_records expands, and describe turns the returned units back into one string, so a single
 * comparison covers grouping, order and flags. A separate test checks that the units hold the
 * caller's own records.
 */
#include "naming/rules.h"

#include <QTest>

namespace {

// "dir/name@YYYYMMDD" entries become records sorted as given.
FileInfoList make_records(const QStringList &entries)
{
    FileInfoList records;
    for (const QString &entry : entries) {
        auto info = std::make_shared<FileInfo>();
        const QStringList parts = entry.split(u'@');
        // An entry that starts with "@" gives a record with a null File; otherwise "a/x.MOV"
        // becomes "/media/a/x.MOV".
        info->File = parts.at(0).isEmpty() ? QString() : QStringLiteral("/media/") + parts.at(0);
        // Entries without "@" share this default day, so the day does not keep them from pairing.
        info->DateOnly = parts.value(1, QStringLiteral("20160816"));
        records.append(info);
    }
    return records;
}

// Cuts "/media/" off by length alone. For a null File, mid() gives an empty string, so that record
// prints as nothing.
QString describe(const QList<FileInfoList> &units)
{
    QStringList texts;
    for (const FileInfoList &unit : units) {
        QStringList members;
        for (const FileInfoPtr &info : unit)
            members.append(info->File.mid(QStringLiteral("/media/").size()) + (info->IsLivePhoto ? "*" : ""));
        texts.append(members.join(u'+'));
    }
    return texts.join(QStringLiteral(" | "));
}

} // namespace

class TestLivePhotoUnits : public QObject
{
    Q_OBJECT

private slots:
    void pairing_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("units"); // "*" marks IsLivePhoto

        QTest::newRow("still and video pair, still first")
            << QStringList{"a/IMG_1234.HEIC", "a/IMG_1234.MOV"} << "a/IMG_1234.HEIC*+a/IMG_1234.MOV*";
        // The unit takes the place of its earliest member, yet the still comes first inside it.
        // "MOV" and "heic" pair despite the different letter case.
        QTest::newRow("video sorted first still leads the unit")
            << QStringList{"a/IMG_1234.MOV", "a/IMG_0001.JPG", "a/IMG_1234.heic"}
            << "a/IMG_1234.heic*+a/IMG_1234.MOV* | a/IMG_0001.JPG";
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
        // The video's name has the extra part 000003, so whole stems differ and the pair has to be
        // found through IMG_1002.
        QTest::newRow("renamed pair keeps its token")
            << QStringList{"a/2016-08-16___002___a___08.30.05___LIVE__IMG_1002.HEIC",
                           "a/2016-08-16___002___a___08.30.05___000003___LIVE__IMG_1002.MOV"}
            << "a/2016-08-16___002___a___08.30.05___LIVE__IMG_1002.HEIC*+"
               "a/2016-08-16___002___a___08.30.05___000003___LIVE__IMG_1002.MOV*";
        // The expected text opens with " | " because the unit before it prints as an empty string.
        QTest::newRow("record without a file stands alone")
            << QStringList{"@20160816", "a/IMG_1.JPEG", "a/IMG_1.mov"} << " | a/IMG_1.JPEG*+a/IMG_1.mov*";
        QTest::newRow("days keep their order")
            << QStringList{"a/IMG_9.MOV@20160815", "a/IMG_9.JPG@20160815", "a/IMG_1.JPG@20160816"}
            << "a/IMG_9.JPG*+a/IMG_9.MOV* | a/IMG_1.JPG";
    }

    void pairing()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, units);
        const FileInfoList infos = make_records(records);
        QCOMPARE(describe(ren_media_build_live_photo_units(infos)), units);
    }

    void units_share_the_callers_records()
    {
        const FileInfoList infos = make_records({"a/IMG_5.HEIC", "a/IMG_5.MOV"});
        const QList<FileInfoList> units = ren_media_build_live_photo_units(infos);
        QCOMPARE(units.size(), 1);
        // Compares addresses, not contents: a copy would leave the caller's list without the flags
        // checked next.
        QCOMPARE(units.at(0).at(0).get(), infos.at(0).get());
        QVERIFY(infos.at(0)->IsLivePhoto && infos.at(1)->IsLivePhoto);
        QVERIFY(!infos.at(0)->IsFolderDateFallback);
    }
};

QTEST_GUILESS_MAIN(TestLivePhotoUnits)
#include "test_live_photo_units.moc"
