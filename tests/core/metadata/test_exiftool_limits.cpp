// A file ExifTool fails on costs only itself: ExifTool is held to a time per file and a memory
// limit, the file it failed on is read again alone and the rest of its batch again without it,
// and the file is skipped with its reason. A stand-in ExifTool (tests/data/fake_exiftool) answers
// like ExifTool, one command per run or kept running, and hangs, swells or crashes on the files
// whose names say so.
#include "event_capture.h"
#include "metadata/exiftool_batch_support.h"
#include "metadata/exiftool_client.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList read_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestExifToolLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void bad_file_costs_only_itself_data();
    void bad_file_costs_only_itself();
    void every_file_failing_alone_is_skipped();
    void progress_lines_data();
    void progress_lines();
    void limits_from_the_environment_data();
    void limits_from_the_environment();

private:
    QTemporaryDir m_dir;
    QString m_fake;
};

void TestExifToolLimits::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
    m_fake = m_dir.filePath(QStringLiteral("exiftool"));
    QVERIFY(QFile::copy(QStringLiteral(VELLAMORINE_TEST_DATA_DIR "/fake_exiftool/exiftool"), m_fake));
    QVERIFY(QFile::setPermissions(m_fake, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
}

void TestExifToolLimits::cleanup()
{
    qunsetenv("FAKE_EXIFTOOL_LOG");
    qunsetenv("FAKE_EXIFTOOL_QUIET");
}

void TestExifToolLimits::bad_file_costs_only_itself_data()
{
    QTest::addColumn<QString>("bad"); // the name of the file ExifTool fails on
    QTest::addColumn<bool>("kept_running"); // "-stay_open" processes, else one process per command
    QTest::addColumn<bool>("tells_progress"); // ExifTool says which file it is on
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("commands"); // the files of each command, in order

    const QString slow = QStringLiteral("ExifTool took too long on this file");
    const QString swollen = QStringLiteral("ExifTool ran out of memory on this file");
    const QString ended = QStringLiteral("ExifTool ended without an answer for this file");
    // The batch, the others without the bad file, the bad file alone; then the fallback pass,
    // which does not ask for the bad file again.
    const auto known = [](const QString &bad) {
        return QStringList { "a.jpg|b.jpg|" + bad + "|c.jpg|d.jpg", "a.jpg|b.jpg|c.jpg|d.jpg", bad };
    };
    QTest::newRow("hangs, one process per command")
        << "hang.jpg" << false << true << slow << known("hang.jpg");
    QTest::newRow("hangs, kept running") << "hang.jpg" << true << true << slow << known("hang.jpg");
    QTest::newRow("swells, one process per command")
        << "balloon.jpg" << false << true << swollen << known("balloon.jpg");
    QTest::newRow("swells, kept running") << "balloon.jpg" << true << true << swollen << known("balloon.jpg");
    QTest::newRow("crashes, one process per command")
        << "crash.jpg" << false << true << ended << known("crash.jpg");
    QTest::newRow("crashes, kept running") << "crash.jpg" << true << true << ended << known("crash.jpg");
    // Without the file it was on, the batch is halved until the bad file is alone.
    QTest::newRow("hangs without telling the file")
        << "hang.jpg" << false << false << slow
        << QStringList { "a.jpg|b.jpg|hang.jpg|c.jpg|d.jpg", "a.jpg|b.jpg", "hang.jpg|c.jpg|d.jpg",
               "hang.jpg", "c.jpg|d.jpg" };
}

void TestExifToolLimits::bad_file_costs_only_itself()
{
    QFETCH(QString, bad);
    QFETCH(bool, kept_running);
    QFETCH(bool, tells_progress);
    QFETCH(QString, reason);
    QFETCH(QStringList, commands);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Trip"));
    QStringList files;
    for (const QString &name : QStringList { "a.jpg", "b.jpg", bad, "c.jpg", "d.jpg" })
        files << write_file(folder + u'/' + name, "not read by the stand-in");
    const QString log = dir.filePath(QStringLiteral("commands.log"));
    qputenv("FAKE_EXIFTOOL_LOG", log.toUtf8());
    if (!tells_progress)
        qputenv("FAKE_EXIFTOOL_QUIET", "1");

    ExifToolClient client;
    client.exiftool_path = m_fake;
    client.exiftool_version = QStringLiteral("12.57");
    client.parallel_batches = 1;
    // Only a hanging file needs the time per file to end it; the others end by themselves, and a
    // short limit would take a slow start on a busy machine for a hang.
    client.limits = ExifToolLimits { 256, bad.startsWith(QStringLiteral("hang")) ? 2 : 60 };
    if (kept_running)
        client.begin_session();
    Capture capture;
    const MediaMetadataResult result
        = client.get_media_metadata(files, 0, 0, 50, capture.on_event(), capture.on_progress(), {});

    QStringList read;
    for (const FileInfo &record : result.records)
        read << QFileInfo(record.path).fileName() + u'|' + name_date_time(record);
    QCOMPARE(read,
        (QStringList { "a.jpg|2021-06-01_10.00.00", "b.jpg|2021-06-01_10.00.00", "c.jpg|2021-06-01_10.00.00",
            "d.jpg|2021-06-01_10.00.00" }));
    const QString bad_path = folder + u'/' + bad;
    QCOMPARE(client.failed_files.keys(), QStringList { bad_path });
    QCOMPARE(client.failed_files.value(bad_path), reason);
    QCOMPARE(capture.event_texts(), QStringList { "warning|⚠️ Skipped " + bad_path + ": " + reason });
    QCOMPARE(capture.progress, QList<int> { 50 });

    // The fallback pass leaves the file out: it would only fail again.
    QList<FileInfo> fallback;
    client.process_fallback_files({ bad_path }, fallback, 0, 50, 60, capture.on_event(), {}, {});
    QVERIFY(fallback.isEmpty());
    client.end_session();
    QCOMPARE(read_lines(log), commands);
}

void TestExifToolLimits::every_file_failing_alone_is_skipped()
{
    // Two bad files in one batch of the fallback pass, and the good ones between them still read.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Mixed"));
    QStringList files;
    for (const char *name : { "crash-1.jpg", "a.jpg", "hang-2.jpg", "b.jpg" })
        files << write_file(folder + u'/' + QLatin1String(name), "x");
    const QString log = dir.filePath(QStringLiteral("commands.log"));
    qputenv("FAKE_EXIFTOOL_LOG", log.toUtf8());

    ExifToolClient client;
    client.exiftool_path = m_fake;
    client.exiftool_version = QStringLiteral("12.57");
    client.parallel_batches = 1;
    client.limits = ExifToolLimits { 256, 2 };
    Capture capture;
    QList<FileInfo> records;
    client.process_fallback_files(files, records, 0, 0, 100, capture.on_event(), {}, {});
    QStringList read;
    for (const FileInfo &record : std::as_const(records))
        read << QFileInfo(record.path).fileName();
    QCOMPARE(read, (QStringList { "a.jpg", "b.jpg" }));
    QCOMPARE(client.failed_files.size(), 2);
    QCOMPARE(client.failed_files.value(files.at(0)),
        QStringLiteral("ExifTool ended without an answer for this file"));
    QCOMPARE(client.failed_files.value(files.at(2)), QStringLiteral("ExifTool took too long on this file"));
    QCOMPARE(read_lines(log),
        (QStringList { "crash-1.jpg|a.jpg|hang-2.jpg|b.jpg", "a.jpg|hang-2.jpg|b.jpg", "a.jpg|b.jpg",
            "hang-2.jpg", "crash-1.jpg" }));
}

void TestExifToolLimits::progress_lines_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("last");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("progress among messages")
        << QByteArray("======== /p/a.jpg [1/3]\nWarning: odd - /p/a.jpg\r\n======== /p/b c.jpg [2/3]\r\n")
        << 2 << QByteArray("Warning: odd - /p/a.jpg\r\n");
    QTest::newRow("a name with a line break")
        << QByteArray("======== /p/line\nbreak.jpg [7/11]\n    11 image files read\n") << 7
        << QByteArray("    11 image files read\n");
    QTest::newRow("a name that looks like a count")
        << QByteArray("======== /p/[9/9] x.jpg [1/2]\n") << 1 << QByteArray();
    QTest::newRow("not a progress line") << QByteArray("======== /p/a.jpg\nError: x [1/2]\n") << 0
                                         << QByteArray("======== /p/a.jpg\nError: x [1/2]\n");
    QTest::newRow("none") << QByteArray("    1 image files read\n") << 0
                          << QByteArray("    1 image files read\n");
}

void TestExifToolLimits::progress_lines()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, last);
    QFETCH(QByteArray, kept);
    QCOMPARE(exiftool_detail::count_progress_lines(stream), last);
    QByteArray taken = stream;
    QCOMPARE(exiftool_detail::take_progress_lines(taken), last);
    QCOMPARE(taken, kept);
}

void TestExifToolLimits::limits_from_the_environment_data()
{
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("memory_mb");
    QTest::addColumn<int>("file_seconds");
    const QString unset = QStringLiteral("<unset>");
    QTest::newRow("defaults") << unset << unset << 1024 << 60;
    QTest::newRow("set") << "4096"
                         << "5" << 4096 << 5;
    QTest::newRow("switched off") << "0"
                                  << "0" << 0 << 0;
    QTest::newRow("too little memory to start ExifTool") << "16"
                                                         << "1" << 256 << 1;
    QTest::newRow("not numbers keep the defaults") << "lots"
                                                   << "-3" << 1024 << 60;
}

void TestExifToolLimits::limits_from_the_environment()
{
    QFETCH(QString, memory);
    QFETCH(QString, seconds);
    QFETCH(int, memory_mb);
    QFETCH(int, file_seconds);
    const auto set = [](const char *name, const QString &value) {
        if (value == QLatin1String("<unset>"))
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    };
    set("RENAME_MEDIA_EXIFTOOL_MEMORY_MB", memory);
    set("RENAME_MEDIA_EXIFTOOL_FILE_SECONDS", seconds);
    const ExifToolLimits limits = exiftool_limits_setting();
    qunsetenv("RENAME_MEDIA_EXIFTOOL_MEMORY_MB");
    qunsetenv("RENAME_MEDIA_EXIFTOOL_FILE_SECONDS");
    QCOMPARE(limits.memory_mb, memory_mb);
    QCOMPARE(limits.file_seconds, file_seconds);
}

QTEST_GUILESS_MAIN(TestExifToolLimits)
#include "test_exiftool_limits.moc"
