// The two fallbacks for files the main pass could not date: the narrower ExifTool pass with its three
// character-set attempts, and dates taken from folder names.
#include "event_capture.h"
#include "metadata/exiftool_client.h"
#include "metadata/folder_date_fallback.h"
#include "media_fixtures.h"
#include "naming/rules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Renders each record as path, date and time, day, city, "pano", video duration and make, joined
// by bars, so a whole result compares as one list. Empty fields keep their bars: a record with
// only a path and a make reads "Paris/./known.jpg||||||kept".
QStringList record_lines(const QList<FileInfo> &records, const QString &base)
{
    QStringList lines;
    for (const FileInfo &r : records) {
        QString path = r.path;
        // The slash is part of the test so that a sibling folder whose name merely begins like the
        // base keeps its full path. A path outside the base also stays whole and shows up in a
        // failed comparison.
        if (path.startsWith(base + u'/'))
            path = path.mid(base.size() + 1);
        lines.append(QStringList { path, name_date_time(r), capture_day_text(r), r.city_name,
            r.is_panorama ? "pano" : "", r.video_duration, r.make }
                         .join(u'|'));
    }
    return lines;
}

// Shell code for one attempt of the stand-in ExifTool.
QString attempt_behaviour(const QString &kind, const QString &csv_file)
{
    if (kind == QLatin1String("ok"))
        return QStringLiteral("cat '%1'; exit 0").arg(csv_file);
    // The double quotes let the shell expand $attempt, which the script in charset_attempts sets
    // before it runs this code. The message therefore tells which attempt failed.
    if (kind == QLatin1String("fail"))
        return QStringLiteral("echo \"Error: bad charset $attempt\" >&2; exit 1");
    // Fails with exit code 1 like "fail", but the error stream holds nothing except a file count,
    // which must not become a warning.
    if (kind == QLatin1String("fail-quiet"))
        return QStringLiteral("echo '    0 image files read' >&2; exit 1");
    // exec puts sleep in the place of the shell, so ending the process the client started ends the
    // wait too and leaves no child holding the output pipes open. Sixty seconds is far beyond the
    // two-second limit the test sets.
    if (kind == QLatin1String("hang"))
        return QStringLiteral("exec sleep 60");
    // A kind not matched above also ends up here, so a misspelt name in a data row behaves as
    // "empty" without any complaint.
    return QStringLiteral("exit 0"); // "empty"
}

} // namespace

// Qt Test runs each slot once per row of the "_data" slot of the same name. The ExifTool tests put
// a shell script or the real program behind ExifToolClient and compare the records, events and
// progress that come out; the folder tests call run_folder_date_fallback on files written for
// them. Q_OBJECT on a class defined in a .cpp file is why the .moc file is included at the end.
class TestExifToolFallback : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name, once before the other tests, and runs none of them if
    // it fails.
    void initTestCase();

    void charset_attempts_data();
    void charset_attempts();
    void capture_time_text_data();
    void capture_time_text();
    void fallback_reads_real_files();
    void fallback_cancel_keeps_what_was_added_data();
    void fallback_cancel_keeps_what_was_added();

    void folder_dates_data();
    void folder_dates();
    void folder_date_log_lines();
    void folder_date_interruption();

private:
    // Shared by all tests and removed with the test object. Each test that writes files keeps to
    // its own subfolder, such as "attempts" or "real", so they don't see each other's files.
    QTemporaryDir m_dir;
};

void TestExifToolFallback::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
}

void TestExifToolFallback::charset_attempts_data()
{
    QTest::addColumn<QStringList>("behaviours"); // what the stand-in does on attempts 1, 2 and 3
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("calls");

    // The offset of -480 minutes turns 12:00 into 04:00 and 09:00 into 01:00. c.jpg is missing
    // because its row has no date in any column.
    const QStringList dated = { "Tokyo/a.jpg|2023-05-01_04.00.00|20230501|Tokyo|||",
        "Tokyo/b.mov|2023-05-02_01.00.00|20230502|Tokyo|||" };
    QTest::newRow("first attempt fails, second gives the rows")
        << QStringList { "fail", "ok", "ok" } << dated
        << QStringList { "warning|Warning: fallback batch: ExifTool failed:\nError: bad charset 1" } << 2;
    // The later attempts are set to fail, so an unneeded second run would show up both as a
    // warning and in the call count.
    QTest::newRow("first attempt succeeds")
        << QStringList { "ok", "fail", "fail" } << dated << QStringList {} << 1;
    QTest::newRow("count-only error streams are quiet")
        << QStringList { "fail-quiet", "fail-quiet", "ok" } << dated << QStringList {} << 3;
    QTest::newRow("every attempt fails")
        << QStringList { "fail", "fail", "fail" } << QStringList {}
        << QStringList { "warning|Warning: fallback batch: ExifTool failed:\nError: bad charset 1",
               "warning|Warning: fallback batch: ExifTool failed:\nError: bad charset 2",
               "warning|Warning: fallback batch: ExifTool failed:\nError: bad charset 3" }
        << 3;
    // A command that hangs is read again in halves (the stand-in tells no file it is on) until
    // each file that still hangs is alone; such a file is skipped, the other attempts never tried.
    QTest::newRow("a timed-out attempt costs its files")
        << QStringList { "hang", "ok", "fail" } << QStringList {}
        << QStringList { "warning|⚠️ Skipped {dir}/a.jpg: ExifTool took too long on this file",
               "warning|⚠️ Skipped {dir}/b.mov: ExifTool took too long on this file",
               "warning|⚠️ Skipped {dir}/c.jpg: ExifTool took too long on this file" }
        << 5;
    // A run that exits with 0 but prints nothing counts as an answer, not as a failure: the second
    // attempt would give rows, yet it must not be made.
    QTest::newRow("empty output ends the batch")
        << QStringList { "empty", "ok", "ok" } << QStringList {} << QStringList {} << 1;
}

void TestExifToolFallback::charset_attempts()
{
    QFETCH(QStringList, behaviours);
    QFETCH(QStringList, records);
    QFETCH(QStringList, events);
    QFETCH(int, calls);

    const QString base = m_dir.path() + QStringLiteral("/attempts");
    const QString folder = base + QStringLiteral("/Tokyo");
    QDir().mkpath(folder);
    // Rows as ExifTool may report them: another lexical form, a duplicate row (the later wins), a stranger.
    const QString csv = write_file(base + QStringLiteral("/rows.csv"),
        QStringLiteral("SourceFile,DateTimeOriginal,CreateDate,QuickTime:CreateDate\n"
                       "%1/a.jpg,2023-01-01_00.00.00,,\n"
                       "%1/a.jpg,2023-05-01_12.00.00,,\n"
                       "%1/./b.mov,-,,2023-05-02_09.00.00\n"
                       "%1/c.jpg,,,\n"
                       "/elsewhere/d.jpg,2023-05-03_12.00.00,,\n")
            .arg(folder)
            .toUtf8());
    const QString log = base + QStringLiteral("/calls.log");
    // The script appends to the log and all data rows share this folder, so calls left from the
    // previous row would be counted again.
    QFile::remove(log);
    // The attempt is recognised from the arguments alone. The order of the patterns matters: the
    // first attempt has both -L and -charset, so -L must be tested first, and a call with neither
    // is the third.
    const QString script = write_script(base + QStringLiteral("/exiftool"),
        QStringLiteral(
            "echo \"$*\" >> '%1'\n"
            "case \" $* \" in *\" -L \"*) attempt=1;; *\" -charset \"*) attempt=2;; *) attempt=3;; esac\n"
            "case $attempt in 1) %2;; 2) %3;; *) %4;; esac")
            .arg(log, attempt_behaviour(behaviours.at(0), csv), attempt_behaviour(behaviours.at(1), csv),
                attempt_behaviour(behaviours.at(2), csv)));

    ExifToolClient client;
    client.exiftool_path = script;
    // Must stay well below the 60 seconds of the "hang" behaviour, or those attempts would end by
    // themselves instead of being timed out.
    client.batch_timeout_seconds = 2;
    const QStringList files = { folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/b.mov"),
        folder + QStringLiteral("/c.jpg") };
    QList<FileInfo> found;
    Capture capture;
    // The offset is in minutes, 85 and 95 bound the progress values, and the empty last argument
    // means nothing can cancel the pass.
    client.process_fallback_files(files, found, -480, 85, 95, capture.on_event(), capture.on_progress(), {});

    QCOMPARE(record_lines(found, base), records);
    // The data rows write {dir} for the temporary folder, whose path differs from run to run.
    for (QString &event : events)
        event.replace(QStringLiteral("{dir}"), folder);
    QCOMPARE(capture.event_texts(), events);
    // Three files share the span from 85 to 95: 85 + 10/3 gives 88, 85 + 20/3 gives 91, both cut
    // down rather than rounded, and the last file lands on 95. The same steps are expected when
    // every attempt fails or the files are skipped.
    QCOMPARE(capture.progress, (QList<int> { 88, 91, 95 }));

    QFile call_log(log);
    QVERIFY(call_log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(call_log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The script writes one line per run, so the number of lines is the number of times ExifTool
    // was started.
    QCOMPARE(lines.size(), calls);
    // Only the starts are compared, because "-@" is followed by the path of an argument file. From
    // one attempt to the next the arguments get fewer: first -L goes, then both -charset options.
    const QStringList expected_starts = {
        "-csv -d %Y-%m-%d_%H.%M.%S -charset filename=utf8 -L -charset "
        "exif=utf8 -DateTimeOriginal -CreateDate -QuickTime:CreateDate -progress -@ ",
        "-csv -d %Y-%m-%d_%H.%M.%S -charset filename=utf8 -charset exif=utf8 -DateTimeOriginal -CreateDate "
        "-QuickTime:CreateDate -progress -@ ",
        "-csv -d %Y-%m-%d_%H.%M.%S -DateTimeOriginal -CreateDate -QuickTime:CreateDate -progress -@ "
    };
    // The attempts of each group of files, from the first.
    int attempt = 0;
    // Walks the calls and the attempts together. A line that is not the next attempt must begin a
    // new group at the first one. In the timed-out row the groups are a+b+c, a, b+c, b and c, so
    // all five lines are first attempts.
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(expected_starts.at(attempt)))
            attempt = 0;
        QVERIFY2(lines.at(i).startsWith(expected_starts.at(attempt)), qPrintable(lines.at(i)));
        ++attempt;
    }
}

void TestExifToolFallback::capture_time_text_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected"); // "<none>": no text

    // The blanks around the value are trimmed, and the filled CreateDate column must not win over
    // DateTimeOriginal.
    QTest::newRow("first named column")
        << QStringList { "SourceFile", "DateTimeOriginal", "CreateDate" }
        << QStringList { "/a.jpg", " 2023-05-01_12.00.00 ", "2020-01-01_00.00.00" } << "2023-05-01_12.00.00";
    QTest::newRow("dash and blank pass over")
        << QStringList { "SourceFile", "DateTimeOriginal", "CreateDate", "QuickTime CreateDate" }
        << QStringList { "/a.jpg", " - ", "  ", "2023-05-02_12.00.00" } << "2023-05-02_12.00.00";
    QTest::newRow("QuickTime column in other letter case")
        << QStringList { "SourceFile", "quicktime:CREATEDATE" }
        << QStringList { "/a.mov", "2023-05-03_12.00.00" } << "2023-05-03_12.00.00";
    // The dash in the first QuickTime column doesn't end the search; the next column of that kind
    // is tried.
    QTest::newRow("first such column in row order")
        << QStringList { "SourceFile", "QuickTime:TrackCreateDate", "QuickTime:MediaCreateDate" }
        << QStringList { "/a.mov", "-", "2023-05-04_12.00.00" } << "2023-05-04_12.00.00";
    // ModifyDate holds a proper date but is not a capture time, so it must not be used.
    QTest::newRow("nothing usable") << QStringList { "SourceFile", "DateTimeOriginal", "ModifyDate" }
                                    << QStringList { "/a.jpg", "-", "2023-05-05_12.00.00" } << "<none>";
    // The row has fewer values than column names, which must read as a missing value and not run
    // past the end of the list.
    QTest::newRow("short row") << QStringList { "SourceFile", "DateTimeOriginal" } << QStringList { "/a.jpg" }
                               << "<none>";
}

void TestExifToolFallback::capture_time_text()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    const std::optional<QString> text = ExifToolClient::fallback_capture_time_text(CsvRow { names, values });
    QCOMPARE(text.value_or(QStringLiteral("<none>")), expected);
}

void TestExifToolFallback::fallback_reads_real_files()
{
    const QString base = m_dir.path() + QStringLiteral("/real");
    const QString folder = base + QStringLiteral("/Paris");
    const QString created = make_image(folder + QStringLiteral("/created.jpg"));
    const QString bare = make_image(folder + QStringLiteral("/bare.png"));
    const QString known = make_image(folder + QStringLiteral("/known.jpg"));
    QVERIFY(stamp_tags({ { created, { QStringLiteral("-CreateDate=2023:01:01 06:00:00") } },
        { known, { QStringLiteral("-DateTimeOriginal=2023:01:02 06:00:00") } } }));
    const QString mov
        = copy_corpus_file(QStringLiteral("exiftool/QuickTime.mov"), folder + QStringLiteral("/clip.mov"));
    if (mov.isEmpty())
        QSKIP("the shared camera files are not available");

    // One record is there before the pass. Its path has a "./" that the handed-over path lacks, so
    // it is recognised as the same file only if the paths are compared in a normal form. The make
    // marks it as the original record.
    QList<FileInfo> records(1);
    records[0].path = folder + QStringLiteral("/./known.jpg");
    records[0].make = QStringLiteral("kept");

    ExifToolClient client;
    QVERIFY(client.check_available());
    Capture capture;
    // With -720 minutes, 06:00 on 1 January 2023 becomes 18:00 on 31 December 2022, so the day and
    // the year must change along with the time.
    client.process_fallback_files(
        { created, bare, known, mov }, records, -720, 85, 95, capture.on_event(), capture.on_progress(), {});
    // The known file keeps its one record without a date, although its tags hold one. bare.png has
    // no capture date to give and gets no record; the new records follow in the order the files
    // were handed over.
    QCOMPARE(record_lines(records, base),
        (QStringList { "Paris/./known.jpg||||||kept",
            "Paris/created.jpg|2022-12-31_18.00.00|20221231|Paris|||",
            "Paris/clip.mov|2005-08-11_02.03.54|20050811|Paris|||" }));
    QVERIFY(capture.events.isEmpty());
    // Four files move the progress by 2.5 each, cut down to whole numbers: 87, 90, 92, 95. Files
    // that yield no record count as well.
    QCOMPARE(capture.progress, (QList<int> { 87, 90, 92, 95 }));
}

void TestExifToolFallback::fallback_cancel_keeps_what_was_added_data()
{
    QTest::addColumn<int>("cancel_after_progress");
    QTest::addColumn<int>("records");
    QTest::newRow("before the batch") << 0 << 0;
    QTest::newRow("after the first file") << 1 << 1;
    QTest::newRow("after the second file") << 2 << 2;
}

void TestExifToolFallback::fallback_cancel_keeps_what_was_added()
{
    QFETCH(int, cancel_after_progress);
    QFETCH(int, records);
    const QString folder = m_dir.path() + QStringLiteral("/cancel");
    const QString csv = write_file(folder + QStringLiteral("/rows.csv"),
        QStringLiteral("SourceFile,CreateDate\n%1/a.jpg,2023-05-01_12.00.00\n%1/b.jpg,2023-05-01_12.00.01\n"
                       "%1/c.jpg,2023-05-01_12.00.02\n")
            .arg(folder)
            .toUtf8());
    ExifToolClient client;
    // The script prints all three rows whatever it is asked for, so only the cancelling can keep
    // records out of the result.
    client.exiftool_path
        = write_script(folder + QStringLiteral("/exiftool"), QStringLiteral("cat '%1'").arg(csv));
    Capture capture;
    // Turns true once the given number of progress reports has come in. With 0 it is true from the
    // first time it is asked, so no file is added at all.
    const ExifToolCancelCallback cancel = [&] { return capture.progress.size() >= cancel_after_progress; };
    QList<FileInfo> found;
    client.process_fallback_files({ folder + "/a.jpg", folder + "/b.jpg", folder + "/c.jpg" }, found, 0, 0,
        100, capture.on_event(), capture.on_progress(), cancel);
    // Cancelling stops the pass between files and takes nothing back: each progress report that
    // came in matches one record that stays in the list.
    QCOMPARE(found.size(), records);
    QCOMPARE(capture.progress.size(), cancel_after_progress);
}

void TestExifToolFallback::folder_dates_data()
{
    QTest::addColumn<QStringList>(
        "files"); // in the order handed over; "name@seconds" sets the modification time
    // The microseconds carry the position among the files of one date, so that records which share
    // a date still sort in a fixed order.
    QTest::addColumn<QStringList>("expected"); // path|DateTime|DateOnly|microseconds after midnight

    QTest::newRow("two files of one folder by name")
        << QStringList { "20230815___Tokyo/IMG_0002.JPG", "20230815___Tokyo/IMG_0001.JPG" }
        << QStringList { "20230815___Tokyo/IMG_0001.JPG|2023-08-15|20230815|0",
               "20230815___Tokyo/IMG_0002.JPG|2023-08-15|20230815|1" };
    // Folders are ordered without regard to case: "alps" comes before "Beach", though a capital B
    // sorts before a small a by character code. The count runs on from folder to folder because
    // the date is the same.
    QTest::newRow("folders of one date: folder by folder, positions run on")
        << QStringList { "20230815___Beach/b1.jpg", "20230815___alps/a2.jpg", "20230815___Beach/B0.jpg",
               "20230815___alps/A1.jpg" }
        << QStringList { "20230815___alps/A1.jpg|2023-08-15|20230815|0",
               "20230815___alps/a2.jpg|2023-08-15|20230815|1",
               "20230815___Beach/B0.jpg|2023-08-15|20230815|2",
               "20230815___Beach/b1.jpg|2023-08-15|20230815|3" };
    // The count starts again at 0 for each date, and the earlier date comes first although its
    // file was handed over second.
    QTest::newRow("each folder its own date")
        << QStringList { "20230505___Y/1.jpg", "20230101___X/2.jpg", "20230505___Y/0.jpg" }
        << QStringList { "20230101___X/2.jpg|2023-01-01|20230101|0",
               "20230505___Y/0.jpg|2023-05-05|20230505|0", "20230505___Y/1.jpg|2023-05-05|20230505|1" };
    // These are three separate files only on a file system that tells upper and lower case apart.
    // Their times of 100, 200 and 300 seconds decide the order.
    QTest::newRow("names equal when case-folded go by modification time")
        << QStringList { "20230815___T/img_1.jpg@200", "20230815___T/IMG_1.JPG@100",
               "20230815___T/Img_1.Jpg@300" }
        << QStringList { "20230815___T/IMG_1.JPG|2023-08-15|20230815|0",
               "20230815___T/img_1.jpg|2023-08-15|20230815|1",
               "20230815___T/Img_1.Jpg|2023-08-15|20230815|2" };
    // In turn: seven digits, two underscores, one underscore, month 13, 30 February, a letter O
    // among the digits, and a date in the file name instead of the folder name. Only the last
    // entry qualifies: the text after the three underscores may be empty.
    QTest::newRow("folder names that do not qualify")
        << QStringList { "2023081___X/a.jpg", "20230815__X/b.jpg", "20230815_X/c.jpg", "20231301___X/d.jpg",
               "20230230___X/e.jpg", "2023O815___X/f.jpg", "plain/20230815___X.jpg", "20230815___/g.jpg" }
        << QStringList { "20230815___/g.jpg|2023-08-15|20230815|0" };
}

void TestExifToolFallback::folder_dates()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);

    // Each row gets a folder named after the first twelve characters of its tag, so a new row
    // needs a tag that differs from the others within those twelve.
    const QString base
        = m_dir.path() + QStringLiteral("/folders/") + QString::fromLatin1(QTest::currentDataTag()).left(12);
    const QDateTime epoch(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    QStringList paths;
    for (const QString &entry : files) {
        const QStringList parts = entry.split(u'@');
        const QString path = write_file(base + u'/' + parts.at(0));
        if (parts.size() > 1) {
            // Qt sets a file time only on an open file, so the file is opened although nothing is
            // written to it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(epoch.addSecs(parts.at(1).toInt()), QFileDevice::FileModificationTime));
        }
        paths.append(path);
    }

    FileInfoList infos { std::make_shared<FileInfo>() }; // an earlier record stays first
    QStringList log;
    const QSet<QString> added = run_folder_date_fallback(
        paths, infos,
        [&log](const LogEvent &line_event) {
            const QString line = line_event.text();
            log.append(line);
        },
        [] { return false; });

    QCOMPARE(infos.size(), expected.size() + 1);
    QStringList got;
    QSet<QString> got_paths;
    // Starts at 1 to pass over the empty record put in before the call.
    for (qsizetype i = 1; i < infos.size(); ++i) {
        const FileInfo &info = *infos.at(i);
        // The position isn't visible in the date text, so it is taken as the distance of the
        // capture time from midnight of the same day.
        const LocalDateTime midnight(
            QDate::fromString(capture_day_text(info), QStringLiteral("yyyyMMdd")), QTime(0, 0));
        got.append(QStringList { info.path.mid(base.size() + 1), name_date_time(info), capture_day_text(info),
            QString::number(info.capture_time.to_microseconds() - midnight.to_microseconds()) }
                       .join(u'|'));
        QVERIFY(info.is_folder_date_fallback);
        QVERIFY(!info.is_panorama);
        QVERIFY(info.video_duration.isEmpty() && info.make.isEmpty());
        QCOMPARE(info.city_name, naming::fallback_manual_date_event(naming::parent_name(info.path)));
        got_paths.insert(info.path);
    }
    QCOMPARE(got, expected);
    // The returned set must name exactly the files that got a record, not all files that were
    // handed over.
    QCOMPARE(added, got_paths);
    QCOMPARE(log.isEmpty(), expected.isEmpty());
}

void TestExifToolFallback::folder_date_log_lines()
{
    const QString base = m_dir.path() + QStringLiteral("/log");
    QStringList files;
    // Counts down so that the ascending order in the log can only come from sorting. The padding
    // to two digits makes the order by name the same as the order by number.
    for (int i = 59; i >= 0; --i)
        files.append(
            write_file(base + QStringLiteral("/20230815___Tokyo/f%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
    // Handed over last but logged first, as its folder sorts before Tokyo.
    files.append(write_file(base + QStringLiteral("/20230815___alps/x.jpg")));

    FileInfoList infos;
    QStringList log;
    run_folder_date_fallback(files, infos,
        [&log](const LogEvent &line_event) {
            const QString line = line_event.text();
            log.append(line);
        },
        {});
    QCOMPARE(infos.size(), 61);

    QStringList expected {
        QStringLiteral(
            "1 file in fallback mode: folder date used (20230815___alps) | indexing = filename, mtime"),
        QStringLiteral("  file in fallback: %1/20230815___alps/x.jpg").arg(base),
        QStringLiteral(
            "60 files in fallback mode: folder date used (20230815___Tokyo) | indexing = filename, mtime")
    };
    // At most 50 file names are listed for a folder; the other 10 of the 60 are summed up in one
    // closing line. All 61 files still get their records.
    for (int i = 0; i < 50; ++i)
        expected.append(QStringLiteral("  file in fallback: %1/20230815___Tokyo/f%2.jpg")
                            .arg(base)
                            .arg(i, 2, 10, QLatin1Char('0')));
    expected.append(QStringLiteral("  ... and 10 more fallback files"));
    QCOMPARE(log, expected);
}

void TestExifToolFallback::folder_date_interruption()
{
    const QString base = m_dir.path() + QStringLiteral("/interrupt/20230815___Tokyo");
    const QStringList files = { write_file(base + QStringLiteral("/a.jpg")),
        write_file(base + QStringLiteral("/b.jpg")), write_file(base + QStringLiteral("/c.jpg")) };

    // Asked once per file while the files are looked at, then once per record.
    for (const auto &[stop_at_call, records] : { std::pair { 2, 0 }, std::pair { 3, 0 }, std::pair { 4, 0 },
             std::pair { 5, 1 }, std::pair { 7, 3 } }) {
        int calls = 0;
        FileInfoList infos;
        QStringList log;
        const QSet<QString> added = run_folder_date_fallback(
            files, infos,
            [&log](const LogEvent &line_event) {
                const QString line = line_event.text();
                log.append(line);
            },
            [&] { return ++calls >= stop_at_call; });
        QCOMPARE(infos.size(), records);
        QCOMPARE(added.size(), records);
        // The log lines are written between the two phases. A stop at call 4 therefore leaves
        // lines in the log although no record was added.
        QCOMPARE(log.isEmpty(), stop_at_call <= 3);
    }
}

// Provides a main function with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestExifToolFallback)
#include "test_exiftool_fallback.moc"
