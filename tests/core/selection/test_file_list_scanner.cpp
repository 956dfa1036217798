#include "selection/file_list_scanner.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

class TestFileListScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void extension_sets()
    {
        QCOMPARE(get_photo_extensions().size(), 9);
        QCOMPARE(get_video_extensions().size(), 7);
        QCOMPARE(get_supported_extensions().size(), 16);
        QCOMPARE(get_extensions_for_filter(QStringLiteral("photo")), get_photo_extensions());
        QCOMPARE(get_extensions_for_filter(QStringLiteral("video")), get_video_extensions());
        QCOMPARE(get_extensions_for_filter(QStringLiteral("Photos")), get_supported_extensions());
    }

    void filter_paths_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("kept");
        const QStringList all = {"/a/IMG_1.JPG", "/a/clip.mov", "/a/archive.jpg.txt", "/a/.trip.jpg",
                                 "/a/noext", "/a/.jpg", "", "/a/x.Tiff"};
        QTest::newRow("all") << "all" << QStringList{"/a/IMG_1.JPG", "/a/clip.mov", "/a/.trip.jpg", "/a/x.Tiff"};
        QTest::newRow("photo") << "photo" << QStringList{"/a/IMG_1.JPG", "/a/.trip.jpg", "/a/x.Tiff"};
        QTest::newRow("video") << "video" << QStringList{"/a/clip.mov"};
        QTest::newRow("unknown acts as all") << "pictures"
                                             << QStringList{"/a/IMG_1.JPG", "/a/clip.mov", "/a/.trip.jpg", "/a/x.Tiff"};
    }

    void filter_paths()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, kept);
        const QStringList paths = {"/a/IMG_1.JPG", "/a/clip.mov", "/a/archive.jpg.txt", "/a/.trip.jpg",
                                   "/a/noext", "/a/.jpg", "", "/a/x.Tiff"};
        QCOMPARE(filter_files_by_format(paths, filter), kept);
    }

    void folder_entries_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("entries");

        const QStringList tree = {"a.jpg", "Trip/B.mov", "Trip/Day1/c.png", "Empty/notes.txt", "Empty/Inner/x.doc"};
        QTest::newRow("five-line example") << tree << "all"
                                           << QStringList{"📄 a.jpg", "📁 Trip", "  📄 B.mov", "  📁 Day1",
                                                          "    📄 c.png"};
        QTest::newRow("photo filter") << tree << "photo"
                                      << QStringList{"📄 a.jpg", "📁 Trip", "  📁 Day1", "    📄 c.png"};
        QTest::newRow("video filter") << tree << "video" << QStringList{"📁 Trip", "  📄 B.mov"};
        QTest::newRow("only hidden files") << QStringList{".DS_Store", ".hidden.jpg"} << "all" << QStringList{};
        QTest::newRow("hidden folder not entered")
            << QStringList{".thumbs/t.jpg", "Keep/.x.jpg", "Keep/y.JPG"} << "all"
            << QStringList{"📁 Keep", "  📄 y.JPG"};
        QTest::newRow("intermediate folders shown") << QStringList{"One/Two/deep.heic"} << "all"
                                                    << QStringList{"📁 One", "  📁 Two", "    📄 deep.heic"};
        QTest::newRow("videos only under photo filter") << QStringList{"a.mp4", "b.MKV"} << "photo" << QStringList{};
        QTest::newRow("upper-case extension and lower-case sort")
            << QStringList{"Zeta.jpg", "alpha.jpg", "IMG_1.JPG", "archive.jpg.txt"} << "all"
            << QStringList{"📄 alpha.jpg", "📄 IMG_1.JPG", "📄 Zeta.jpg"};
        QTest::newRow("folders sorted case-folded after files")
            << QStringList{"zoo/1.jpg", "Alps/2.jpg", "root.png"} << "whatever"
            << QStringList{"📄 root.png", "📁 Alps", "  📄 2.jpg", "📁 zoo", "  📄 1.jpg"};
    }

    void folder_entries()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, filter);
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
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("link"))));
        QCOMPARE(build_folder_entries(dir.path()), (QStringList{"📁 real", "  📄 a.jpg"}));
    }

    void cancelled_scan_gives_nothing()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 5; ++i)
            write_file(dir.filePath(QStringLiteral("d%1/x.jpg").arg(i)));
        std::atomic<int> calls = 0;
        QCOMPARE(build_folder_entries(dir.path(), QStringLiteral("all"), [&] { return ++calls > 3; }), QStringList{});
    }

    void worker_emits_once_with_request_number()
    {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("Trip/B.mov")));
        FileListWorker worker(dir.path(), QStringLiteral("all"), QStringLiteral("header"), QStringLiteral("hint"), 7);
        QSignalSpy spy(&worker, &FileListWorker::result_ready);
        worker.start();
        QVERIFY(worker.wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 1);
        const QList<QVariant> args = spy.at(0);
        QCOMPARE(args.at(0).toString(), QStringLiteral("header"));
        QCOMPARE(args.at(1).toStringList(), (QStringList{"📁 Trip", "  📄 B.mov"}));
        QCOMPARE(args.at(2).toString(), QStringLiteral("hint"));
        QCOMPARE(args.at(3).toInt(), 7);
    }

    void worker_on_missing_folder_emits_empty_list()
    {
        FileListWorker worker(QStringLiteral("/no/such/folder"), QStringLiteral("all"), QStringLiteral("h"),
                              QStringLiteral("hint"), 3);
        QSignalSpy spy(&worker, &FileListWorker::result_ready);
        worker.start();
        QVERIFY(worker.wait(10000));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(1).toStringList(), QStringList{});
    }

    void interrupted_worker_emits_nothing()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 50; ++i)
            write_file(dir.filePath(QStringLiteral("d%1/x.jpg").arg(i)));
        FileListWorker worker(dir.path(), QStringLiteral("all"), QStringLiteral("h"), QStringLiteral("hint"), 1);
        QSignalSpy spy(&worker, &FileListWorker::result_ready);
        // Interrupted on its own thread just before the scan begins: it gives up and emits nothing.
        connect(&worker, &QThread::started, &worker, [&worker] { worker.requestInterruption(); },
                Qt::DirectConnection);
        worker.start();
        QVERIFY(worker.wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFileListScanner)
#include "test_file_list_scanner.moc"
