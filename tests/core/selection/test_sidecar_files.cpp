// Which files are media (raw files and the newer formats included), which are sidecars, which
// media file a sidecar belongs to, and the name it takes.
#include "selection/file_list_scanner.h"
#include "selection/sidecar_files.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSidecarFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void formats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // photo, video or none

        for (const char *name : { "DSC_0042.NEF", "IMG_0001.dng", "x.CR3", "x.crw", "x.ARW", "x.raf", "x.rw2",
                 "x.orf", "x.x3f", "x.iiq", "x.3FR", "a.webp", "a.AVIF", "a.jxl", "IMG_1.HEIC" })
            QTest::newRow(name) << QString::fromLatin1(name) << "photo";
        for (const char *name : { "clip.MTS", "clip.m2ts", "a.3gp", "a.3G2", "a.m4v", "a.MOV" })
            QTest::newRow(name) << QString::fromLatin1(name) << "video";
        // raw.nef.txt goes by its last extension and nef has no dot at all, so neither is media.
        // Sidecars do not count as media on their own, so a folder holding just one lists nothing.
        for (const char *name :
            { "DSC_0042.xmp", "IMG_0001.AAE", "MVI_1.THM", "DJI_1.SRT", "raw.nef.txt", "nef" })
            QTest::newRow(name) << QString::fromLatin1(name) << "none";
    }

    void formats()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString path = QStringLiteral("/pictures/") + name;
        QCOMPARE(
            !filter_files_by_format({ path }, FormatFilter::Photo).isEmpty(), kind == QLatin1String("photo"));
        QCOMPARE(
            !filter_files_by_format({ path }, FormatFilter::Video).isEmpty(), kind == QLatin1String("video"));
        QCOMPARE(
            !filter_files_by_format({ path }, FormatFilter::All).isEmpty(), kind != QLatin1String("none"));
        // A folder lists exactly its media files.
        QTemporaryDir dir;
        write_file(dir.filePath(name));
        QCOMPARE(build_folder_entries(dir.path()).size(), kind == QLatin1String("none") ? 0 : 1);
    }

    void owners_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("owned"); // "media: sidecar, sidecar" for each media file with sidecars

        // The expected order within a line is by character code: the N of NEF sorts before the x.
        // The letter case row shows it again, with XMP ahead of nef.
        QTest::newRow("both name forms") << QStringList { "DSC_0042.NEF", "DSC_0042.xmp", "DSC_0042.NEF.xmp" }
                                         << QStringList { "DSC_0042.NEF: DSC_0042.NEF.xmp, DSC_0042.xmp" };
        // DSC_0042.xmp fits both files by its stem and goes to the raw one; DSC_0042.JPG.xmp
        // spells out a full name and can only mean the JPEG.
        QTest::newRow("a stem sidecar shared by raw and JPEG follows the raw")
            << QStringList { "DSC_0042.NEF", "DSC_0042.JPG", "DSC_0042.xmp", "DSC_0042.JPG.xmp" }
            << QStringList { "DSC_0042.JPG: DSC_0042.JPG.xmp", "DSC_0042.NEF: DSC_0042.xmp" };
        QTest::newRow("letter case aside") << QStringList { "dsc_0042.nef", "DSC_0042.XMP",
            "DSC_0042.nef.Xmp" } << QStringList { "dsc_0042.nef: DSC_0042.XMP, DSC_0042.nef.Xmp" };
        QTest::newRow("phone edits belong to the still of a Live Photo") << QStringList { "IMG_0001.HEIC",
            "IMG_0001.MOV", "IMG_0001.AAE" } << QStringList { "IMG_0001.HEIC: IMG_0001.AAE" };
        // The SRT fits DJI_0001.JPG by its stem as well, so the sidecar's type decides: this one
        // goes to the video, where the AAE above goes to the still.
        QTest::newRow("thumbnails and flight logs belong to the video")
            << QStringList { "DJI_0001.JPG", "DJI_0001.MP4", "DJI_0001.SRT", "MVI_1234.AVI", "MVI_1234.THM" }
            << QStringList { "DJI_0001.MP4: DJI_0001.SRT", "MVI_1234.AVI: MVI_1234.THM" };
        // Both NEF files fit when case is ignored, but the sidecar goes to one of them only. The
        // row needs a file system that tells case apart; elsewhere the two would be one file.
        QTest::newRow("exact letter case wins a tie") << QStringList { "DSC_0042.NEF", "dsc_0042.nef",
            "DSC_0042.xmp" } << QStringList { "DSC_0042.NEF: DSC_0042.xmp" };
        // Each name misses by one thing: another stem, .bak as the last extension, a leading dot,
        // or a NEF that is not in the folder. DSC_0042.JPG is there and still gets nothing.
        QTest::newRow("without its media a sidecar belongs to nothing") << QStringList { "DSC_9999.xmp",
            "DSC_0042.JPG", "DSC_0042.xmp.bak", ".DSC_0042.xmp", "DSC_0042.NEF.aae" }
                                                                        << QStringList {};
    }

    void owners()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, owned);
        QTemporaryDir dir;
        for (const QString &name : files)
            write_file(dir.filePath(name));
        // Read while the files exist, because the second pass asks about the same names after they
        // are removed.
        const QStringList media = list_names(dir.path());
        const auto owners_by = [&](SidecarFinder &finder) {
            QStringList found;
            for (const QString &name : media) {
                QStringList names;
                for (const QString &path : finder.sidecars_of(dir.filePath(name))) {
                    // A path outside the folder comes back as a line that no row expects, so
                    // QCOMPARE fails and shows it. QVERIFY cannot be used in a lambda that returns
                    // a value.
                    if (QDir(dir.path()).filePath(QFileInfo(path).fileName()) != path)
                        return QStringList { QStringLiteral("not in the media's folder: ") + path };
                    names.append(QFileInfo(path).fileName());
                }
                if (!names.isEmpty())
                    found.append(name + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
            }
            return found;
        };
        // No listing has been handed to this finder, so it has to look at the folder itself.
        SidecarFinder reading;
        QCOMPARE(owners_by(reading), owned);

        // The listing a scan made gives the same owners without reading the folder again (its files
        // are gone by then).
        const MediaFileScan scan = scan_media_files(dir.path(), get_supported_extensions());
        // The files lie in one folder, so one listing is due; its key and value go into the second
        // finder as they are.
        QCOMPARE(scan.sidecar_listings.size(), 1);
        SidecarFinder listed;
        for (auto listing = scan.sidecar_listings.cbegin(); listing != scan.sidecar_listings.cend();
             ++listing)
            listed.take_listing(listing.key(), listing.value());
        // From here on a finder that read the folder would find no sidecars, and the rows that
        // expect owners would fail.
        for (const QString &name : files)
            QFile::remove(dir.filePath(name));
        QCOMPARE(owners_by(listed), owned);
    }

    void new_names_data()
    {
        QTest::addColumn<QString>("sidecar");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("new_media");
        QTest::addColumn<QString>("expected");

        const QString renamed = QStringLiteral("2004-06-09___001___16.02.35__DSC_0042.NEF");
        // DSC_0042 is the stem of the media file, so the sidecar takes the new stem and leaves
        // .NEF out.
        QTest::newRow("stem form") << "DSC_0042.xmp"
                                   << "DSC_0042.NEF" << renamed
                                   << "2004-06-09___001___16.02.35__DSC_0042.xmp";
        // Here the sidecar's name starts with the full media name, so .NEF stays in and .xmp
        // follows it.
        QTest::newRow("name form") << "DSC_0042.NEF.xmp"
                                   << "DSC_0042.NEF" << renamed << renamed + ".xmp";
        // The name is matched with case aside, dsc_0042.nef against DSC_0042.NEF, but the
        // sidecar's own .XMP is carried over as written.
        QTest::newRow("own extension keeps its case") << "dsc_0042.nef.XMP"
                                                      << "DSC_0042.NEF" << renamed << renamed + ".XMP";
        // The number is part of the new stem, so B__DUP2.HEIC gives B__DUP2.AAE and the two still
        // belong together.
        QTest::newRow("__DUP follows") << "IMG_0001.AAE"
                                       << "IMG_0001.HEIC"
                                       << "B__DUP2.HEIC"
                                       << "B__DUP2.AAE";
    }

    void new_names()
    {
        QFETCH(QString, sidecar);
        QFETCH(QString, media);
        QFETCH(QString, new_media);
        QFETCH(QString, expected);
        QCOMPARE(sidecar_new_name(sidecar, media, new_media), expected);
    }
};

QTEST_GUILESS_MAIN(TestSidecarFiles)
#include "test_sidecar_files.moc"
