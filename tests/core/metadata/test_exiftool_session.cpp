// ExifTool kept running between batches: the same records, events and progress as one process per
// batch, a hanging command that costs only its own process, stops, and the fall-back to one
// process per batch. Child processes are counted after every case.
#include "event_capture.h"
#include "metadata/exiftool_client.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList record_lines(const QList<FileInfo> &records)
{
    QStringList lines;
    for (const FileInfo &r : records)
        lines.append(
            QStringList { r.path, name_date_time(r), r.city_name, r.video_duration, r.make }.join(u'|'));
    return lines;
}

// The real ExifTool behind a script that notes each start (its arguments) in `log`.
QString counting_exiftool(const QString &folder, const QString &log, const QString &before = QString())
{
    return write_script(folder + QStringLiteral("/counting-exiftool"),
        QStringLiteral("echo \"$*\" >> '%1'\n%2\nexec /usr/bin/exiftool \"$@\"").arg(log, before));
}

// A stand-in that speaks the kept-running protocol: it answers "-ver", and each later command with
// one CSV row per file; its `hang_at`-th file command (counted per process) never answers. It
// starts no process of its own, so killing it leaves nothing behind.
QString protocol_exiftool(const QString &folder, const QString &log, int hang_at)
{
    return write_script(folder + QStringLiteral("/protocol-exiftool"),
        QStringLiteral("echo \"$*\" >> '%1'\n"
                       "n=0; files=; ver=\n"
                       "while IFS= read -r line; do\n"
                       "  case \"$line\" in\n"
                       "    -execute*) id=${line#-execute}\n"
                       "      if [ -n \"$ver\" ]; then echo 12.57; else\n"
                       "        n=$((n+1)); if [ $n = %2 ]; then exec sleep 60; fi\n"
                       "        echo SourceFile,DateTimeOriginal; printf '%s' \"$files\"; fi\n"
                       "      echo \"{ready$id}\"; echo \"{ready$id:0}\" >&2; files=; ver= ;;\n"
                       "    -ver) ver=1 ;;\n"
                       "    /*) files=\"$files$line,2023-05-01_12.00.00\n\" ;;\n"
                       "  esac\n"
                       "done\n")
            .arg(log)
            .arg(hang_at));
}

QStringList log_lines(const QString &path)
{
    return QString::fromUtf8(read_all(path)).split(u'\n', Qt::SkipEmptyParts);
}

QStringList paths_in(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    return paths;
}

struct PassResult {
    QStringList records;
    QStringList events;
    QList<int> progress;
    QStringList fallback_records;
    QStringList fallback_events;
    QList<int> fallback_progress;
};

// The main pass over `files`, then the fallback pass over the same files.
PassResult read_both_passes(ExifToolClient &client, const QStringList &files)
{
    PassResult out;
    Capture main;
    const MediaMetadataResult result
        = client.get_media_metadata(files, 60, 0, 70, main.on_event(), main.on_progress(), {});
    out.records = record_lines(result.records);
    out.events = main.event_texts();
    out.progress = main.progress;
    Capture fallback;
    QList<FileInfo> found;
    client.process_fallback_files(files, found, 60, 70, 85, fallback.on_event(), fallback.on_progress(), {});
    out.fallback_records = record_lines(found);
    out.fallback_events = fallback.event_texts();
    out.fallback_progress = fallback.progress;
    return out;
}

} // namespace

class TestExifToolSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void kept_running_equals_one_process_per_batch_data();
    void kept_running_equals_one_process_per_batch();
    void hanging_command_is_read_again();
    void stop_ends_both_processes();
    void falls_back_to_one_process_per_batch_data();
    void falls_back_to_one_process_per_batch();

private:
    // Real files with the cases that matter for the way paths and answers travel.
    QStringList real_files();

    QTemporaryDir m_dir;
    QStringList m_files;
};

void TestExifToolSession::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
    QVERIFY(child_processes().isEmpty());
}

void TestExifToolSession::cleanup()
{
    QCOMPARE(child_processes(), QStringList());
}

QStringList TestExifToolSession::real_files()
{
    if (!m_files.isEmpty())
        return m_files;
    const QString folder = m_dir.path() + QStringLiteral("/20230501___Real");
    QStringList files = make_stamped_jpegs(folder, 120, QDateTime(QDate(2023, 5, 1), QTime(8, 0), Qt::UTC));
    files.insert(60, folder + QStringLiteral("/missing.jpg"));
    files.insert(70, make_image(folder + QStringLiteral("/untagged.jpg")));
    files.insert(110, write_file(folder + QStringLiteral("/empty.jpg"), QByteArray()));
    // Names that the argument lines must escape, and one that prints like an answer line.
    for (const QString &name :
        { QStringLiteral("line\nbreak.jpg"), QStringLiteral(" leading blank.jpg"),
            QStringLiteral("#hash.jpg"), QStringLiteral("x\n{ready1}\n.jpg"), QStringLiteral("-dash.jpg") }) {
        const QString copy = folder + u'/' + name;
        if (!QFile::copy(files.first(), copy))
            qFatal("cannot copy %s", qPrintable(copy));
        files.append(copy);
    }
    m_files = files;
    return m_files;
}

void TestExifToolSession::kept_running_equals_one_process_per_batch_data()
{
    QTest::addColumn<int>("parallel");
    QTest::newRow("one process") << 1;
    QTest::newRow("two side by side") << 2;
}

void TestExifToolSession::kept_running_equals_one_process_per_batch()
{
    QFETCH(int, parallel);
    const QStringList files = real_files();

    ExifToolClient one_shot;
    one_shot.exiftool_path = QStringLiteral("/usr/bin/exiftool");
    one_shot.parallel_batches = parallel;
    const PassResult expected = read_both_passes(one_shot, files);
    QCOMPARE(expected.records.size(), 125);
    QVERIFY(expected.records.contains(files.last() + QStringLiteral("|2023-05-01_09.00.00|Real||")));
    QCOMPARE(expected.progress.size(), 3);

    const QString log = m_dir.path() + QStringLiteral("/starts-%1.log").arg(parallel);
    ExifToolClient client;
    client.exiftool_path = counting_exiftool(m_dir.path(), log);
    client.exiftool_version = QStringLiteral("12.57");
    client.parallel_batches = parallel;
    client.begin_session();
    const PassResult got = read_both_passes(client, files);
    QCOMPARE(got.records, expected.records);
    QCOMPARE(got.events, expected.events);
    QCOMPARE(got.progress, expected.progress);
    QCOMPARE(got.fallback_records, expected.fallback_records);
    QCOMPARE(got.fallback_events, expected.fallback_events);
    QCOMPARE(got.fallback_progress, expected.fallback_progress);

    // Both passes, three batches each with three attempts for some: the same processes throughout.
    const QStringList starts = log_lines(log);
    QCOMPARE(starts.size(), parallel);
    for (const QString &start : starts)
        QCOMPARE(start, QStringLiteral("-stay_open True -@ -"));
    QCOMPARE(child_processes().size(), parallel);
    client.end_session();
    QCOMPARE(child_processes(), QStringList());
}

void TestExifToolSession::hanging_command_is_read_again()
{
    const QString log = m_dir.path() + QStringLiteral("/hang.log");
    ExifToolClient client;
    client.exiftool_path = protocol_exiftool(m_dir.path(), log, 3);
    client.parallel_batches = 1;
    client.batch_timeout_seconds = 2;
    client.begin_session();
    const QStringList files = paths_in(m_dir.path() + QStringLiteral("/hang"), 250); // five batches of 50
    Capture capture;
    const MediaMetadataResult result
        = client.get_media_metadata(files, 0, 0, 100, capture.on_event(), capture.on_progress(), {});

    // The batch whose command hung is read again (in halves: the stand-in tells no file it is on)
    // by a fresh process, which answers: no file is lost.
    QCOMPARE(result.records.size(), 250);
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(result.records.at(i).path, files.at(i));
    QCOMPARE(capture.event_texts(), QStringList());
    QCOMPARE(capture.progress, (QList<int> { 20, 40, 60, 80, 100 }));
    // Every process hangs on its third file command: the three that hung were replaced, without a
    // second first-answer check.
    QCOMPARE(log_lines(log).size(), 4);
    QCOMPARE(child_processes().size(), 1);
    client.end_session();
}

void TestExifToolSession::stop_ends_both_processes()
{
    const QString log = m_dir.path() + QStringLiteral("/stop.log");
    ExifToolClient client;
    client.exiftool_path = protocol_exiftool(m_dir.path(), log, 1);
    client.parallel_batches = 2;
    client.begin_session();
    const QStringList files = paths_in(m_dir.path() + QStringLiteral("/stop"), 250);

    QElapsedTimer clock;
    clock.start();
    qint64 stopped_at = -1;
    const ExifToolCancelCallback cancel = [&] {
        if (stopped_at < 0 && clock.elapsed() >= 600)
            stopped_at = clock.elapsed();
        return stopped_at >= 0;
    };
    Capture capture;
    const MediaMetadataResult result
        = client.get_media_metadata(files, 0, 0, 100, capture.on_event(), capture.on_progress(), cancel);
    const qint64 returned_at = clock.elapsed();

    QVERIFY(result.records.isEmpty());
    QVERIFY(capture.events.isEmpty());
    QVERIFY(capture.progress.isEmpty());
    QCOMPARE(log_lines(log).size(), 2);
    QVERIFY2(returned_at - stopped_at < 1500, qPrintable(QString::number(returned_at - stopped_at)));
    // Gone before the session ends: a stop does not wait for the end of the run.
    QCOMPARE(child_processes(), QStringList());
    client.end_session();
}

void TestExifToolSession::falls_back_to_one_process_per_batch_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("before"); // shell lines the stand-in runs before the real ExifTool
    QTest::addColumn<QString>("reason");

    QTest::newRow("too old to stay open") << "9.00" << QString() << "ExifTool 9.00 is older than 12.10";
    QTest::newRow("ends instead of answering") << "12.57"
                                               << "[ \"$1\" = -stay_open ] && exit 0"
                                               << "it did not answer its first command";
    QTest::newRow("unknown version, ends instead of answering")
        << QString() << "[ \"$1\" = -stay_open ] && exit 3"
        << "it did not answer its first command";
}

void TestExifToolSession::falls_back_to_one_process_per_batch()
{
    QFETCH(QString, version);
    QFETCH(QString, before);
    QFETCH(QString, reason);
    const QStringList files = real_files();

    ExifToolClient one_shot;
    one_shot.exiftool_path = QStringLiteral("/usr/bin/exiftool");
    const PassResult expected = read_both_passes(one_shot, files);

    const QString log = m_dir.path() + QStringLiteral("/fallback-%1.log").arg(QTest::currentDataTag());
    ExifToolClient client;
    client.exiftool_path = counting_exiftool(m_dir.path(), log, before);
    client.exiftool_version = version;
    client.begin_session();
    const PassResult got = read_both_passes(client, files);

    // Said once, in the verbose log only, ahead of what the first pass reports.
    const QString note = QStringLiteral("progress|ExifTool is not kept running between batches (%1); each "
                                        "batch starts its own ExifTool process.")
                             .arg(reason);
    QCOMPARE(got.events, QStringList { note } + expected.events);
    QCOMPARE(got.records, expected.records);
    QCOMPARE(got.progress, expected.progress);
    QCOMPARE(got.fallback_records, expected.fallback_records);
    QCOMPARE(got.fallback_events, expected.fallback_events);
    // A stand-in stopped at once may not have noted its start yet: at least one tried to stay open.
    const qsizetype kept = log_lines(log).count(QStringLiteral("-stay_open True -@ -"));
    QVERIFY2(version == QLatin1String("9.00") ? kept == 0 : kept >= 1, qPrintable(QString::number(kept)));
    QVERIFY(log_lines(log).size() > 6);
    client.end_session();
}

QTEST_GUILESS_MAIN(TestExifToolSession)
#include "test_exiftool_session.moc"
