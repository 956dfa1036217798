// A job keeps ExifTool running for the metadata passes of one run and leaves no ExifTool process
// behind: after success, a failure, a stop, or its thread object being destroyed.
#include "engine/job_thread.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

QStringList log_lines(const QString &path)
{
    return QString::fromUtf8(read_all(path)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestWorkerExifToolProcesses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void no_process_outlives_the_run_data();
    void no_process_outlives_the_run();

private:
    QTemporaryDir m_dir;
    QString m_mixed; // 60 stamped JPEGs and 40 without tags: both ExifTool passes run
    QString m_undated; // only JPEGs without tags in an undated folder: the run fails
};

void TestWorkerExifToolProcesses::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
    m_mixed = m_dir.filePath(QStringLiteral("Mixed"));
    make_stamped_jpegs(m_mixed, 60, QDateTime(QDate(2022, 7, 1), QTime(9, 0), Qt::UTC));
    for (int i = 0; i < 40; ++i)
        make_image(m_mixed + QStringLiteral("/scan_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    m_undated = m_dir.filePath(QStringLiteral("Undated"));
    for (int i = 0; i < 5; ++i)
        make_image(m_undated + QStringLiteral("/scan_%1.jpg").arg(i));
    QVERIFY(child_processes().isEmpty());
}

void TestWorkerExifToolProcesses::no_process_outlives_the_run_data()
{
    QTest::addColumn<QString>("folder"); // "mixed" or "undated"
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("end"); // "run", "stop" or "destroy"
    QTest::addColumn<QString>("outcome");

    QTest::newRow("preview succeeds") << "mixed" << true << "run"
                                      << "Completed";
    QTest::newRow("rename fails: nothing dated") << "undated" << false << "run"
                                                 << "Failed";
    QTest::newRow("stopped while reading") << "mixed" << false << "stop"
                                           << "Cancelled";
    QTest::newRow("destroyed while reading") << "mixed" << true << "destroy" << QString();
}

void TestWorkerExifToolProcesses::no_process_outlives_the_run()
{
    QFETCH(QString, folder);
    QFETCH(bool, preview);
    QFETCH(QString, end);
    QFETCH(QString, outcome);

    // The real ExifTool behind a script that notes the arguments of every start.
    const QString log = m_dir.filePath(QStringLiteral("starts-%1.log").arg(QTest::currentDataTag()));
    const QString wrapper = write_script(m_dir.filePath(QStringLiteral("exiftool-wrapper")),
        QStringLiteral("echo \"$*\" >> \"$EXIFTOOL_START_LOG\"\nexec /usr/bin/exiftool \"$@\""));
    qputenv("EXIFTOOL_START_LOG", log.toUtf8());
    qputenv("RENAME_MEDIA_EXIFTOOL_PATH", wrapper.toUtf8());

    AppConfig config;
    config.undo_log_prefix = QStringLiteral("processes_");
    const QStringList inputs { folder == QLatin1String("mixed") ? m_mixed : m_undated };
    auto worker = preview ? std::make_unique<JobThread>(PreviewRequest { inputs, config })
                          : std::make_unique<JobThread>(RenameRequest { inputs, config });
    // Reports still queued when the case ends die with this receiver.
    QObject receiver;
    QString finished_with;
    connect(worker.get(), &JobThread::preview_finished, &receiver,
        [&finished_with](const PreviewResult &result) { finished_with = result.end.outcome; });
    connect(worker.get(), &JobThread::rename_finished, &receiver,
        [&finished_with](const RenameResult &result) { finished_with = result.end.outcome; });
    // Stop or destroy once the first batch has answered, so the processes are surely running.
    std::atomic_bool reading { false };
    connect(
        worker.get(), &JobThread::progress_updated, worker.get(),
        [&, w = worker.get()](int) {
            if (!reading && end == QLatin1String("stop"))
                w->request_stop();
            reading = true;
        },
        Qt::DirectConnection);
    worker->start();
    if (end == QLatin1String("destroy")) {
        QTRY_VERIFY_WITH_TIMEOUT(reading, 120000);
        worker.reset(); // waits for the run
    } else {
        QVERIFY(worker->wait(180000));
        QCoreApplication::processEvents();
        QCOMPARE(finished_with, outcome);
    }
    qunsetenv("RENAME_MEDIA_EXIFTOOL_PATH");

    QCOMPARE(child_processes(), QStringList());
    const QStringList starts = log_lines(log);
    QVERIFY2(!starts.isEmpty() && starts.first() == QLatin1String("-ver"), qPrintable(starts.join(u';')));
    // Every batch of both passes went to the kept processes: no process of its own per batch.
    for (const QString &start : starts.mid(1))
        QCOMPARE(start, QStringLiteral("-stay_open True -@ -"));
    QVERIFY(starts.size() <= 3);
}

QTEST_GUILESS_MAIN(TestWorkerExifToolProcesses)
#include "test_worker_exiftool_processes.moc"
