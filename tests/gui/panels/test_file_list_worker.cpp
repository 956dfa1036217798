// The file list's scan on its own thread: one result with the request's number, an empty list for a
// folder that is gone, and nothing once interrupted.
#include "panels/file_list_worker.h"

#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestFileListWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void worker_emits_once_with_request_number()
    {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("Trip/B.mov")));
        FileListWorker worker(
            dir.path(), FormatFilter::All, QStringLiteral("header"), QStringLiteral("hint"), 7);
        QSignalSpy spy(&worker, &FileListWorker::result_ready);
        worker.start();
        QVERIFY(worker.wait(10000));
        // Handles whatever is still queued for this thread, so that a second result would be
        // counted too.
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 1);
        const QList<QVariant> args = spy.at(0);
        QCOMPARE(args.at(0).toString(), QStringLiteral("header"));
        // Depth shows as two spaces before the icon: Trip lies in the scanned folder itself, B.mov
        // one level below it.
        QCOMPARE(args.at(1).toStringList(), (QStringList { "📁 Trip", "  📄 B.mov" }));
        QCOMPARE(args.at(2).toString(), QStringLiteral("hint"));
        QCOMPARE(args.at(3).toInt(), 7);
    }

    void worker_on_missing_folder_emits_empty_list()
    {
        FileListWorker worker(QStringLiteral("/no/such/folder"), FormatFilter::All, QStringLiteral("h"),
            QStringLiteral("hint"), 3);
        QSignalSpy spy(&worker, &FileListWorker::result_ready);
        worker.start();
        QVERIFY(worker.wait(10000));
        // No events need handling first: the spy records in the emitting thread, so the result is
        // in it once wait() returns.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(1).toStringList(), QStringList {});
    }

    void interrupted_worker_emits_nothing()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 50; ++i)
            write_file(dir.filePath(QStringLiteral("d%1/x.jpg").arg(i)));
        FileListWorker worker(dir.path(), FormatFilter::All, QStringLiteral("h"), QStringLiteral("hint"), 1);
        QSignalSpy spy(&worker, &FileListWorker::result_ready);
        // Interrupted on its own thread just before the scan begins: it gives up and emits nothing.
        connect(
            &worker, &QThread::started, &worker, [&worker] { worker.requestInterruption(); },
            Qt::DirectConnection);
        // Asking before start() would do nothing, as a thread that is not running ignores the
        // request. The worker object belongs to this thread, so without the direct connection the
        // call would be queued here, where wait() blocks the event loop until the scan is over.
        worker.start();
        QVERIFY(worker.wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 0);
    }
};

QTEST_MAIN(TestFileListWorker)
#include "test_file_list_worker.moc"
