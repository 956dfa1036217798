/*
 * Checks which names count as media and how folders are searched for them.
 * filter_files_by_format() works on path texts alone, build_folder_entries() turns a folder into
 * indented display lines, and scan_media_files() returns paths, with names that are not valid
 * UTF-8 set apart in escaped form. The last two walk real temporary folders and can take a
 * callback that stops the walk once it returns true. The _data slots feed the slots named after
 * them, and each disk test builds its own folder.
 */
#include "selection/file_list_scanner.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <atomic>

class TestFileListScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void extension_sets()
    {
        QCOMPARE(get_photo_extensions().size(), 35); // 12 stills and 23 raw formats
        QCOMPARE(get_video_extensions().size(), 12);
        // 35 photo and 12 video extensions add up to 47, so the two sets must not overlap. A new
        // format changes its own set's number and this one.
        QCOMPARE(get_supported_extensions().size(), 47);
        QCOMPARE(get_extensions_for_filter(FormatFilter::Photo), get_photo_extensions());
        QCOMPARE(get_extensions_for_filter(FormatFilter::Video), get_video_extensions());
        QCOMPARE(get_extensions_for_filter(FormatFilter::All), get_supported_extensions());
    }

    void filter_paths_data()
    {
        QTest::addColumn<FormatFilter>("filter");
        QTest::addColumn<QStringList>("kept");
        const QStringList all = {"/a/IMG_1.JPG", "/a/clip.mov", "/a/archive.jpg.txt", "/a/.trip.jpg",
                                 "/a/noext", "/a/.jpg", "", "/a/x.Tiff"};
        // The last extension decides, letter case aside: archive.jpg.txt is out and x.Tiff is in.
        // The name .jpg counts as having no extension, while the hidden .trip.jpg stays, since
        // this filter does not drop hidden files. The input order is kept.
        QTest::newRow("all") << FormatFilter::All
                             << QStringList { "/a/IMG_1.JPG", "/a/clip.mov", "/a/.trip.jpg", "/a/x.Tiff" };
        QTest::newRow("photo") << FormatFilter::Photo
                               << QStringList { "/a/IMG_1.JPG", "/a/.trip.jpg", "/a/x.Tiff" };
        QTest::newRow("video") << FormatFilter::Video << QStringList { "/a/clip.mov" };
    }

    void filter_paths()
    {
        QFETCH(FormatFilter, filter);
        QFETCH(QStringList, kept);
        const QStringList paths = {"/a/IMG_1.JPG", "/a/clip.mov", "/a/archive.jpg.txt", "/a/.trip.jpg",
                                   "/a/noext", "/a/.jpg", "", "/a/x.Tiff"};
        QCOMPARE(filter_files_by_format(paths, filter), kept);
    }

    void folder_entries_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<FormatFilter>("filter");
        QTest::addColumn<QStringList>("entries");

        // Empty and Empty/Inner hold no media, so no row expects either: a folder shows only when
        // a matching file lies somewhere below it.
        const QStringList tree = {"a.jpg", "Trip/B.mov", "Trip/Day1/c.png", "Empty/notes.txt", "Empty/Inner/x.doc"};
        QTest::newRow("five-line example")
            << tree << FormatFilter::All
            << QStringList { "📄 a.jpg", "📁 Trip", "  📄 B.mov", "  📁 Day1", "    📄 c.png" };
        // Trip loses its own B.mov to the filter but stays, because Day1 below it still has c.png.
        QTest::newRow("photo filter")
            << tree << FormatFilter::Photo << QStringList { "📄 a.jpg", "📁 Trip", "  📁 Day1", "    📄 c.png" };
        QTest::newRow("video filter") << tree << FormatFilter::Video << QStringList { "📁 Trip", "  📄 B.mov" };
        QTest::newRow("only hidden files")
            << QStringList { ".DS_Store", ".hidden.jpg" } << FormatFilter::All << QStringList {};
        QTest::newRow("hidden folder not entered") << QStringList { ".thumbs/t.jpg", "Keep/.x.jpg",
            "Keep/y.JPG" } << FormatFilter::All << QStringList { "📁 Keep", "  📄 y.JPG" };
        QTest::newRow("intermediate folders shown")
            << QStringList { "One/Two/deep.heic" } << FormatFilter::All
            << QStringList { "📁 One", "  📁 Two", "    📄 deep.heic" };
        QTest::newRow("videos only under photo filter")
            << QStringList { "a.mp4", "b.MKV" } << FormatFilter::Photo << QStringList {};
        // With case aside the order is alpha, IMG_1, Zeta; plain character codes would put alpha
        // last.
        QTest::newRow("upper-case extension and lower-case sort")
            << QStringList { "Zeta.jpg", "alpha.jpg", "IMG_1.JPG", "archive.jpg.txt" } << FormatFilter::All
            << QStringList { "📄 alpha.jpg", "📄 IMG_1.JPG", "📄 Zeta.jpg" };
        QTest::newRow("folders sorted case-folded after files")
            << QStringList { "zoo/1.jpg", "Alps/2.jpg", "root.png" } << FormatFilter::All
            << QStringList { "📄 root.png", "📁 Alps", "  📄 2.jpg", "📁 zoo", "  📄 1.jpg" };
    }

    void folder_entries()
    {
        QFETCH(QStringList, files);
        QFETCH(FormatFilter, filter);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &file : files)
            write_file(dir.filePath(file));
        QCOMPARE(build_folder_entries(dir.path(), filter), entries);
    }

    void folder_entries_of_missing_or_file_path()
    {
        QTemporaryDir dir;
        const QString file = write_file(dir.filePath(QStringLiteral("a.jpg")));
        QCOMPARE(build_folder_entries(dir.filePath(QStringLiteral("missing"))), QStringList{});
        QCOMPARE(build_folder_entries(file), QStringList{});
    }

    void symlinked_folder_is_not_followed()
    {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("real/a.jpg")));
        // A walk that followed the link would list a.jpg a second time, under a folder named link.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("link"))));
        QCOMPARE(build_folder_entries(dir.path()), (QStringList{"📁 real", "  📄 a.jpg"}));
    }

    void cancelled_scan_gives_nothing()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 5; ++i)
            write_file(dir.filePath(QStringLiteral("d%1/x.jpg").arg(i)));
        std::atomic<int> calls = 0;
        // The callback says no three times and yes from the fourth call on, so the walk is stopped
        // among the five folders. The result must then be empty and not the lines gathered so far.
        QCOMPARE(
            build_folder_entries(dir.path(), FormatFilter::All, [&] { return ++calls > 3; }), QStringList {});
    }

    void escaped_names_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("IMG_1.jpg") << QStringLiteral("IMG_1.jpg");
        QTest::newRow("valid accents and emoji") << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80.jpg")
                                                 << QStringLiteral("café 😀.jpg");
        // E9 announces a three-byte sequence, but a full stop follows, so that byte is escaped
        // alone and the rest of the name is kept.
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.jpg") << QStringLiteral("caf\\xE9.jpg");
        QTest::newRow("cut sequence at the end") << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82");
        // C0 AF would decode to a slash if the overlong form were let through. The literal is
        // split before b because a C++ hex escape takes in the hex digits that follow it.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << QStringLiteral("a\\xC0\\xAFb");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
        // A bad byte costs only itself: decoding picks up again at C3 A9.
        QTest::newRow("stray continuation, then valid") << QByteArray("\x80\xc3\xa9") << QStringLiteral("\\x80é");
    }

    void escaped_names()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);
        QCOMPARE(escape_invalid_utf8(raw), shown);
    }

    void media_scan_reports_names_that_are_not_utf8()
    {
        QTemporaryDir dir;
        // Declared after dir, so it runs first when the slot ends, also after a failed check; the
        // raw names are dealt with before QTemporaryDir removes the folder.
        const auto cleanup = qScopeGuard([&dir] { remove_names_not_utf8(dir.path()); });
        // Names with a lone E9 or FC byte do not fit the UTF-8 names that the QString paths stand
        // for, so those paths are put together as bytes.
        const QByteArray root = QFile::encodeName(dir.path());
        write_file(dir.filePath(QStringLiteral("cafe.jpg")));
        write_file(dir.filePath(QStringLiteral("Sub/clip.MOV")));
        write_file(dir.filePath(QStringLiteral(".hidden/x.jpg")));
        write_file(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(write_raw_file(root + "/caf\xe9.jpg"));
        QVERIFY(write_raw_file(root + "/.caf\xe9.jpg")); // hidden: skipped like any hidden file
        QVERIFY(write_raw_file(root + "/caf\xe9.txt"));  // not media: not reported
        QVERIFY(write_raw_file(root + "/D\xfcsseldorf/IMG_1.JPG"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("Sub")), dir.filePath(QStringLiteral("LinkToSub"))));

        const MediaFileScan scan = scan_media_files(dir.path(), get_supported_extensions());
        QStringList files = scan.files;
        // Sorting frees the check from the order of the walk. It goes by character code, so
        // capitals come first: Sub before cafe.
        files.sort();
        QCOMPARE(files, (QStringList{dir.filePath(QStringLiteral("Sub/clip.MOV")),
                                     dir.filePath(QStringLiteral("cafe.jpg"))}));
        QStringList invalid = scan.invalid_name_paths;
        invalid.sort();
        // IMG_1.JPG has a plain name; it is the folder above it that is not UTF-8. The whole path
        // has to be checked, not just the file name.
        QCOMPARE(invalid, (QStringList{dir.path() + QStringLiteral("/D\\xFCsseldorf/IMG_1.JPG"),
                                       dir.path() + QStringLiteral("/caf\\xE9.jpg")}));
        QVERIFY(!scan.cancelled);

        const MediaFileScan photos = scan_media_files(dir.path(), get_video_extensions());
        QCOMPARE(photos.files, QStringList{dir.filePath(QStringLiteral("Sub/clip.MOV"))});
        QCOMPARE(photos.invalid_name_paths, QStringList{});
        QVERIFY(read_raw_file(root + "/caf\xe9.jpg"));
    }

    void media_scan_stops_when_cancelled()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 5; ++i)
            write_file(dir.filePath(QStringLiteral("d%1/x.jpg").arg(i)));
        int calls = 0;
        const MediaFileScan scan
            = scan_media_files(dir.path(), get_supported_extensions(), [&] { return ++calls > 3; });
        // A cancelled scan may still return the files found so far, where build_folder_entries()
        // returns nothing, so this flag is what tells a partial list from a full one.
        QVERIFY(scan.cancelled);
        QVERIFY(scan.files.size() < 5);
        QCOMPARE(scan_media_files(dir.filePath(QStringLiteral("missing")), get_supported_extensions()).files,
                 QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestFileListScanner)
#include "test_file_list_scanner.moc"
