// Reading capture times and the other tags in batches, with the real ExifTool where it can show the
// behaviour and small stand-in scripts where ExifTool itself cannot produce the case.
#include "event_capture.h"
#include "metadata/exiftool_client.h"
#include "media_fixtures.h"
#include "naming/rules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

namespace {

// Flattens each record into eight fields joined by bars, so a whole result compares as one list of
// strings and a failure shows the field that differs. Empty fields keep their bar:
// "...|city||TestCam" is a record that is no panorama and has no duration. The capture time
// appears through both naming helpers and once directly, so the three must agree.
QStringList record_lines(const QList<FileInfo> &records)
{
    QStringList lines;
    for (const FileInfo &r : records) {
        lines.append(QStringList { r.path, name_date_time(r), capture_day_text(r),
            r.capture_time.to_string(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.city_name,
            r.is_panorama ? QStringLiteral("pano") : QString(), r.video_duration, r.make }
                         .join(u'|'));
    }
    return lines;
}

// A stand-in ExifTool that prints a canned CSV and error text and exits with a given code.
QString canned_exiftool(
    const QString &folder, const QByteArray &csv, const QByteArray &stderr_text, int exit_code)
{
    // Fixed file names mean each call overwrites the last canned answer, so a script made earlier
    // in the same folder changes its output too. Use one client per call, as the row tests do.
    const QString out = write_file(folder + QStringLiteral("/canned.csv"), csv);
    const QString err = write_file(folder + QStringLiteral("/canned.err"), stderr_text);
    // The paths go in as one pair and the exit code afterwards, which leaves %3 as the marker
    // still open. They sit inside single quotes in the shell, so the folder must not contain one.
    // The script ignores its arguments and would print the same rows again for a second batch.
    return write_script(folder + QStringLiteral("/canned-exiftool"),
        QStringLiteral("cat '%1'; cat '%2' >&2; exit %3").arg(out, err).arg(exit_code));
}

// A wrapper around the real ExifTool: waits `delay` seconds first, and hangs for any batch whose
// argument file names a path containing "hang".
QString wrapped_exiftool(const QString &folder, const QString &delay = QStringLiteral("0"))
{
    // The loop leaves the last argument in $last, which has to be the argument file, because grep
    // looks there for the batch's paths. With exec the sleep takes over the shell's process, so
    // killing the child ends the sleep itself and leaves nothing behind. The 60 seconds only have
    // to outlast the client's timeout.
    return write_script(folder + QStringLiteral("/wrapped-exiftool"),
        QStringLiteral("for a; do last=$a; done\n"
                       "if grep -q hang \"$last\"; then exec sleep 60; fi\n"
                       "sleep %1\n"
                       "exec /usr/bin/exiftool \"$@\"")
            .arg(delay));
}

} // namespace

// QTest runs initTestCase first, then the slots in the order declared, calling a slot once per row
// of its _data partner. The early slots check pure functions: batch plan, date parsing, argument
// file and CSV. The later ones mostly send a file list through get_media_metadata and compare
// records, events and progress gathered in a Capture, with exiftool_path choosing between the real
// program and a script. They share one temporary folder and the stamped JPEGs, which a test must
// copy before changing.
class TestExifToolMetadata : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void batch_plan_data();
    void batch_plan();
    void parse_capture_time_data();
    void parse_capture_time();
    void argument_file_data();
    void argument_file();
    void csv_records_data();
    void csv_records();
    void csv_rows_by_header();

    void reads_real_files();
    void rows_from_output_data();
    void rows_from_output();
    void capture_time_column_choice_data();
    void capture_time_column_choice();
    void empty_list_runs_nothing();
    void start_failure_is_reported_per_batch();

    void timed_out_batch_costs_only_its_file_data();
    void timed_out_batch_costs_only_its_file();
    void cancel_during_third_batch_gives_nothing_data();
    void cancel_during_third_batch_gives_nothing();
    void side_by_side_equals_one_at_a_time();

private:
    // 150 stamped JPEGs shared by the batch tests (three batches of 50), made on first use.
    QStringList stamped_jpegs();

    // Removed with everything in it when the test object goes. Tests that write media files use a
    // subfolder of their own, which keeps one test's files out of another's list.
    QTemporaryDir m_dir;
    // Cache behind stamped_jpegs(); empty means not made yet.
    QStringList m_jpegs;
};

// The times start at 08:00:00 and go up by one second per file, so the file at index 119 carries
// 08:01:59. Tests rely on this to tell from a record's time which file it came from. The list
// comes back by value, so callers may replace entries, but the files on disk are shared.
QStringList TestExifToolMetadata::stamped_jpegs()
{
    if (m_jpegs.isEmpty())
        m_jpegs = make_stamped_jpegs(m_dir.path() + QStringLiteral("/batches"), 150,
            QDateTime(QDate(2023, 5, 1), QTime(8, 0), Qt::UTC));
    return m_jpegs;
}

void TestExifToolMetadata::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
    // Capture times must not care about the machine's zone; this one skips 02:00-03:00 on 2023-03-26.
    qputenv("TZ", "Europe/Berlin");
    // The C library keeps the zone it has already read; tzset makes it take up the new TZ value.
    tzset();
}

// The rows fit a batch size of a twentieth of the files, held between 50 and 400: 3000 files give
// 150, while 20000 would give 1000 and stay at 400. The timeouts fit 30 seconds plus 10 per batch,
// held between 60 and 300: 20 batches give 230, 21 give 240, and 50 would give 530 but stop at
// 300.
void TestExifToolMetadata::batch_plan_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("batch_size");
    QTest::addColumn<int>("batches");
    QTest::addColumn<int>("timeout");
    QTest::newRow("1") << 1 << 50 << 1 << 60;
    QTest::newRow("50") << 50 << 50 << 1 << 60;
    QTest::newRow("100") << 100 << 50 << 2 << 60;
    QTest::newRow("1000") << 1000 << 50 << 20 << 230;
    QTest::newRow("3000") << 3000 << 150 << 20 << 230;
    QTest::newRow("8000") << 8000 << 400 << 20 << 230;
    // One file past 20 full batches of 400 opens a 21st batch instead of enlarging the others.
    QTest::newRow("8001") << 8001 << 400 << 21 << 240;
    QTest::newRow("20000") << 20000 << 400 << 50 << 300;
}

void TestExifToolMetadata::batch_plan()
{
    QFETCH(int, files);
    QFETCH(int, batch_size);
    QFETCH(int, batches);
    QFETCH(int, timeout);
    const ExifToolBatchPlan plan = exiftool_batch_plan(files);
    QCOMPARE(plan.batch_size, batch_size);
    QCOMPARE(plan.batch_count, batches);
    QCOMPARE(plan.timeout_seconds, timeout);
}

// Offsets are minutes added to the time as read, with no zone involved: 20:00 plus 480 minutes is
// 04:00 on the next day, which here is also the next year. An empty date_time means no result is
// expected, and an empty warning means no event at all.
void TestExifToolMetadata::parse_capture_time_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("with_path");
    QTest::addColumn<QString>("date_time"); // empty: no result
    QTest::addColumn<QString>("date_only");
    QTest::addColumn<QString>("warning");

    QTest::newRow("offset +480 crosses the year")
        << "2023-12-31_20.00.00" << 480 << true << "2024-01-01_04.00.00"
        << "20240101" << QString();
    QTest::newRow("offset -720") << "2023-12-31_20.00.00" << -720 << true << "2023-12-31_08.00.00"
                                 << "20231231" << QString();
    QTest::newRow("second layout") << "20230501_120000" << 0 << true << "2023-05-01_12.00.00"
                                   << "20230501" << QString();
    // Berlin clocks never show 02:30 on this day. A conversion through local time would move it by
    // an hour, so the value has to stay a plain date and clock time.
    QTest::newRow("inside Berlin's spring gap") << "2023-03-26_02.30.00" << 0 << true << "2023-03-26_02.30.00"
                                                << "20230326" << QString();
    QTest::newRow("shifted out of the gap") << "2023-03-26_02.30.00" << 60 << true << "2023-03-26_03.30.00"
                                            << "20230326" << QString();
    QTest::newRow("shifted into the gap") << "2023-03-26_01.30.00" << 60 << true << "2023-03-26_02.30.00"
                                          << "20230326" << QString();
    // ExifTool prints a date it cannot convert as the file holds it (years from 3000 on, before
    // 1000): read like the converted ones, without its fraction and zone.
    QTest::newRow("unconverted ExifTool date") << "2023:05:01 12:00:00" << 0 << true << "2023-05-01_12.00.00"
                                               << "20230501" << QString();
    QTest::newRow("year 3000, unconverted") << "3000:01:02 03:04:05" << 60 << true << "3000-01-02_04.04.05"
                                            << "30000102" << QString();
    // The +14:00 is dropped, not applied: the time stays 23:59:59. Applying it in either direction
    // would change the result.
    QTest::newRow("unconverted with fraction and zone")
        << "9999:12:31 23:59:59.5+14:00" << 0 << true << "9999-12-31_23.59.59"
        << "99991231" << QString();
    // 840 minutes are 14 hours, so 09:59:59 becomes 23:59:59, the last value the range allows. The
    // next row starts 14 hours later and falls outside.
    QTest::newRow("the last second, shifted within 9999")
        << "9999-12-31_09.59.59" << 840 << true << "9999-12-31_23.59.59"
        << "99991231" << QString();
    // No name has a five-digit year, and no year 0.
    QTest::newRow("shifted past 9999")
        << "9999-12-31_23.59.59" << 840 << true << QString() << QString()
        << "Warning: cannot read the date of IMG_1.jpg, raw date: '9999-12-31_23.59.59', error: with the "
           "time-zone offset it falls outside the years 1 to 9999";
    QTest::newRow("shifted before year 1")
        << "0001:01:01 06:00:00" << -720 << true << QString() << QString()
        << "Warning: cannot read the date of IMG_1.jpg, raw date: '0001:01:01 06:00:00', error: with the "
           "time-zone offset it falls outside the years 1 to 9999";
    // Without a path there is no file to name in a warning, so the same kind of failure returns
    // nothing and reports nothing.
    QTest::newRow("no path: silent") << "garbage" << 0 << false << QString() << QString() << QString();
    QTest::newRow("no such day")
        << "2023-02-30_10.00.00" << 0 << true << QString() << QString()
        << "Warning: cannot read the date of IMG_1.jpg, raw date: '2023-02-30_10.00.00', error: there is no "
           "such day or time";
    // A zone after the dashed layout is refused, although the colon layout above drops one. The
    // tolerance belongs to dates ExifTool left unconverted.
    QTest::newRow("text after the layout")
        << "2023-05-01_12.00.00+02:00" << 0 << true << QString() << QString()
        << "Warning: cannot read the date of IMG_1.jpg, raw date: '2023-05-01_12.00.00+02:00', error: it is "
           "not a date and time";
    // Month 0 and day 0 are impossible too, but the year is what gets reported, so the range check
    // has to come before the calendar check.
    QTest::newRow("zero date")
        << "0000:00:00 00:00:00" << 0 << true << QString() << QString()
        << "Warning: cannot read the date of IMG_1.jpg, raw date: '0000:00:00 00:00:00', error: its year is "
           "outside the years 1 to 9999";
}

void TestExifToolMetadata::parse_capture_time()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(bool, with_path);
    QFETCH(QString, date_time);
    QFETCH(QString, date_only);
    QFETCH(QString, warning);

    Capture capture;
    // The path is passed as an optional: its presence switches the warning on, and its last part,
    // IMG_1.jpg, is what the message shows.
    const auto parsed = ExifToolClient::parse_date_time_with_tz(text, offset,
        with_path ? std::optional<QString>(QStringLiteral("/photos/IMG_1.jpg")) : std::nullopt,
        capture.on_event());
    QCOMPARE(parsed.has_value(), !date_time.isEmpty());
    // A row without a result has nothing to format; the comparison above has already settled that
    // its absence is right.
    if (parsed) {
        QCOMPARE(parsed->value.to_string(QStringLiteral("yyyy-MM-dd_HH.mm.ss")), date_time);
        QCOMPARE(parsed->value.to_string(QStringLiteral("yyyyMMdd")), date_only);
    }
    // One failure gives exactly one warning, and a success gives none.
    QCOMPARE(capture.events.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(capture.events.first().kind, LogKind::Warning);
        QCOMPARE(capture.events.first().text(), warning);
    }
}

// The platform travels as an int, a column type QTest handles without further registration, and is
// cast back in the test. The expected values are bytes, because encoding and line ends are part of
// what ExifTool reads.
void TestExifToolMetadata::argument_file_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QByteArray>("bytes");

    // Spaces inside or at the end of a name need no escaping, and other scripts go out as UTF-8.
    // The last path also ends with a line end.
    QTest::newRow("one path per line")
        << int(OsPlatform::Other) << QStringList { "/p/a b.jpg", "/p/照片.jpg", "/p/trail.jpg " }
        << QByteArray("/p/a b.jpg\n/p/\xe7\x85\xa7\xe7\x89\x87.jpg\n/p/trail.jpg \n");
    // ExifTool reads its argument file line by line, skips lines starting with # and strips
    // leading spaces. The #[CSTR] mark makes it read the rest of the line with C escapes, so a
    // line break becomes \n. Under that mark a backslash of the name must be doubled, or it would
    // start an escape itself.
    QTest::newRow("names the line rules would change are escaped")
        << int(OsPlatform::Other)
        << QStringList { "/p/line\nbreak\\x.jpg", "/p/cr\r.jpg", "#note.jpg", " lead.jpg" }
        << QByteArray(
               "#[CSTR]/p/line\\nbreak\\\\x.jpg\n#[CSTR]/p/cr\\r.jpg\n#[CSTR]#note.jpg\n#[CSTR] lead.jpg\n");
    // A relative name starting with a dash would be taken as an option, and the first one here as
    // a command about originals. The leading ./ keeps the meaning of the path but hides the dash.
    QTest::newRow("a name that looks like an option")
        << int(OsPlatform::Other) << QStringList { "-delete_original!", "-x.jpg" }
        << QByteArray("./-delete_original!\n./-x.jpg\n");
    // Backslashes are ordinary separators here, so they are neither doubled nor a reason for the
    // #[CSTR] mark.
    QTest::newRow("windows separators and line ends")
        << int(OsPlatform::Windows) << QStringList { "C:/p/a.jpg", "C:\\p\\b.jpg" }
        << QByteArray("C:\\p\\a.jpg\r\nC:\\p\\b.jpg\r\n");
}

void TestExifToolMetadata::argument_file()
{
    QFETCH(int, platform);
    QFETCH(QStringList, paths);
    QFETCH(QByteArray, bytes);
    QCOMPARE(exiftool_argument_file_bytes(paths, OsPlatform(platform)), bytes);
}

void TestExifToolMetadata::csv_records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");

    QTest::newRow("plain, last line without a line end")
        << "a,b\n1,2" << QList<QStringList> { { "a", "b" }, { "1", "2" } };
    // The reader keeps a blank line as a record without fields; leaving it out is the job of
    // csv_read_rows. A comma before the line end still opens a last, empty field, so "1," gives
    // two.
    QTest::newRow("CR LF and a blank line") << "a,b\r\n\r\n1,\r\n"
                                            << QList<QStringList> { { "a", "b" }, {}, { "1", "" } };
    // Inside quotes, commas and line breaks are data and come through unchanged, CR LF included,
    // while a doubled quote gives one. The closing line end does not add another record.
    QTest::newRow("quotes, doubled quotes, separators and line breaks inside")
        << "\"x, \"\"y\"\"\",\"line\nbreak\r\nand CR LF\"\n"
        << QList<QStringList> { { "x, \"y\"", "line\nbreak\r\nand CR LF" } };
    QTest::newRow("empty quoted field") << "\"\",a\n" << QList<QStringList> { { "", "a" } };
    // Malformed input never fails. A quote in the middle of an unquoted field is a plain
    // character, text after a closing quote is appended to the field, and an unclosed quote takes
    // everything up to the end of the text.
    QTest::newRow("lenient: stray quote, text after a closing quote, unclosed quote")
        << "ab\"c,\"d\"e,\"open\nend" << QList<QStringList> { { "ab\"c", "de", "open\nend" } };
}

void TestExifToolMetadata::csv_records()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    QCOMPARE(csv_read_records(text), records);
}

// The text begins with a blank line and has another between rows, so the header must be the first
// record with fields, and blank records must not become rows.
void TestExifToolMetadata::csv_rows_by_header()
{
    const QList<CsvRow> rows = csv_read_rows(
        QStringLiteral("\nSourceFile,Make,Make\n/a.jpg,Canon,Nikon\n\n/b.jpg\n/c.jpg,X,Y,extra\n"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).value(QStringLiteral("Make")),
        std::optional<QString>(QStringLiteral("Nikon"))); // the later column wins
    QCOMPARE(
        rows.at(1).value(QStringLiteral("SourceFile")), std::optional<QString>(QStringLiteral("/b.jpg")));
    QVERIFY(!rows.at(1).value(QStringLiteral("Make")).has_value()); // a short row leaves columns absent
    // The fourth field has no column name and is dropped, so the values never outnumber the names.
    QCOMPARE(rows.at(2).values, (QStringList { "/c.jpg", "X", "Y" }));
    QCOMPARE(rows.at(0).to_hash().value(QStringLiteral("Make")), QStringLiteral("Nikon"));
}

void TestExifToolMetadata::reads_real_files()
{
    const QString folder = m_dir.path() + QStringLiteral("/real/20230815___Tokyo_Trip");
    const QString photo = make_image(folder + QStringLiteral("/photo.jpg"));
    // At 300 by 100 this picture is three times as wide as it is high, and it is the one expected
    // to carry the pano mark.
    const QString pano = make_image(folder + QStringLiteral("/pano.jpg"), QSize(300, 100));
    const QString png = make_image(folder + QStringLiteral("/image.png"));
    const QString tiff = make_image(folder + QStringLiteral("/scan.tif"));
    const QString zero = make_image(folder + QStringLiteral("/zero.jpg"));
    const QString bare = make_image(folder + QStringLiteral("/bare.jpg"));
    // The # in -DateTimeOriginal#= makes ExifTool write the value without its print conversion,
    // which lets the all-zero date into the file. The TIFF gets a CreateDate alone, to show that
    // it is used when DateTimeOriginal is absent.
    QVERIFY(stamp_tags(
        { { photo,
              { QStringLiteral("-DateTimeOriginal=2023:03:26 02:30:00"), QStringLiteral("-Make=TestCam") } },
            { pano, { QStringLiteral("-DateTimeOriginal=2023:08:15 10:00:00") } },
            { png, { QStringLiteral("-DateTimeOriginal=2023:08:15 10:00:01") } },
            { tiff, { QStringLiteral("-CreateDate=2023:08:15 10:00:02") } },
            { zero, { QStringLiteral("-DateTimeOriginal#=0000:00:00 00:00:00") } } }));
    // A name with a line break must still reach ExifTool as one path.
    const QString odd = folder + QStringLiteral("/line\nbreak.jpg");
    // Has to follow the stamping: the copy takes the tags along, so its expected record equals
    // that of photo.jpg.
    QVERIFY(QFile::copy(photo, odd));

    const QString heic
        = copy_corpus_file(QStringLiteral("lychee/classic-car.heic"), folder + QStringLiteral("/car.heic"));
    const QString mov
        = copy_corpus_file(QStringLiteral("lychee/train.mov"), folder + QStringLiteral("/TRAIN.MOV"));
    const QString mp4 = copy_corpus_file(
        QStringLiteral("metadata-extractor-images/sample_mpeg4.mp4"), folder + QStringLiteral("/clip.mp4"));
    const QString mpg = copy_corpus_file(
        QStringLiteral("metadata-extractor-images/sample_mpeg4.mp4"), folder + QStringLiteral("/clip.mpg"));
    // clip.mpg is not checked because it comes from the same source file as clip.mp4.
    if (heic.isEmpty() || mov.isEmpty() || mp4.isEmpty())
        QSKIP("the shared camera files are not available");

    const QStringList files = { photo, pano, png, tiff, zero, bare, odd, heic, mov, mp4, mpg };
    ExifToolClient client;
    QVERIFY(client.check_available());
    Capture capture;
    const MediaMetadataResult result
        = client.get_media_metadata(files, 0, 0, 85, capture.on_event(), capture.on_progress(), {});

    const QString city = naming::parse_city_name(QStringLiteral("20230815___Tokyo_Trip"));
    const QString d = QStringLiteral("|%1|").arg(city);
    // Nine of the eleven files give a record, in the order asked for; bare.jpg has no date and
    // zero.jpg an unusable one. Durations read as hours, minutes and seconds, so 000005 is five
    // seconds. The two clips have the same contents, yet the .mpg shows no duration, while the
    // upper-case .MOV does.
    QCOMPARE(record_lines(result.records),
        (QStringList { photo + "|2023-03-26_02.30.00|20230326|2023-03-26 02:30:00" + d + "||TestCam",
            pano + "|2023-08-15_10.00.00|20230815|2023-08-15 10:00:00" + d + "pano||",
            png + "|2023-08-15_10.00.01|20230815|2023-08-15 10:00:01" + d + "||",
            tiff + "|2023-08-15_10.00.02|20230815|2023-08-15 10:00:02" + d + "||",
            odd + "|2023-03-26_02.30.00|20230326|2023-03-26 02:30:00" + d + "||TestCam",
            heic + "|2023-10-22_09.39.48|20231022|2023-10-22 09:39:48" + d + "||Apple",
            mov + "|2021-04-10_11.43.59|20210410|2021-04-10 11:43:59" + d + "|000001|Apple",
            mp4 + "|2005-10-28_17.46.46|20051028|2005-10-28 17:46:46" + d + "|000005|",
            mpg + "|2005-10-28_17.46.46|20051028|2005-10-28 17:46:46" + d + "||" }));
    QSet<QString> expected_paths;
    for (const FileInfo &record : result.records)
        expected_paths.insert(record.path);
    // A path counts as processed exactly when it has a record, so callers can find the files left
    // without one by comparing with their own list.
    QCOMPARE(result.processed_paths, expected_paths);
    QVERIFY(!result.processed_paths.contains(bare));
    QVERIFY(!result.processed_paths.contains(zero));
    // A missing date is silent and an unreadable one is reported: bare.jpg leaves no event.
    QCOMPARE(capture.event_texts(),
        QStringList { "warning|Warning: cannot read the date of zero.jpg, raw date: '0000:00:00 00:00:00', "
                      "error: its year is outside the years 1 to 9999" });
    // Eleven files fit in one batch, so progress goes straight to the end of its range.
    QCOMPARE(capture.progress, QList<int> { 85 });
}

void TestExifToolMetadata::rows_from_output_data()
{
    QTest::addColumn<QByteArray>("csv"); // {dir} stands for the requested files' folder
    QTest::addColumn<QByteArray>("stderr_text");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("records"); // file name|date_time|video_duration
    QTest::addColumn<QStringList>("events");

    QTest::newRow("byte-order mark before the header")
        << QByteArray("\xef\xbb\xbfSourceFile,DateTimeOriginal\n{dir}/a.jpg,2023-05-01_12.00.00\n")
        << QByteArray() << 0 << QStringList { "a.jpg|2023-05-01_12.00.00|" } << QStringList {};
    // Rows are matched to the request by cleaned path: {dir}/./b.jpg counts as {dir}/b.jpg, though
    // the record keeps the spelling ExifTool printed. A row for another folder or with an empty
    // SourceFile is dropped without an event.
    QTest::newRow("row of a file that was not asked for")
        << QByteArray("SourceFile,DateTimeOriginal\n/elsewhere/a.jpg,2023-05-01_12.00.00\n{dir}/./"
                      "b.jpg,2023-05-02_12.00.00\n,2023-05-03_12.00.00\n")
        << QByteArray() << 0 << QStringList { "./b.jpg|2023-05-02_12.00.00|" } << QStringList {};
    // For a.jpg the dash passes the choice on to CreateDate. For b.jpg an empty field and a dash
    // pass it on to the track date. c.jpg has nothing left and gives neither a record nor a
    // warning.
    QTest::newRow("a dash counts as absent")
        << QByteArray("SourceFile,DateTimeOriginal,CreateDate,QuickTime:TrackCreateDate\n"
                      "{dir}/a.jpg,-,2023-05-04_08.00.00,2023-01-01_00.00.00\n"
                      "{dir}/b.jpg,,-,2023-01-01_00.00.00\n"
                      "{dir}/c.jpg,-,-,-\n")
        << QByteArray() << 0 << QStringList { "a.jpg|2023-05-04_08.00.00|", "b.jpg|2023-01-01_00.00.00|" }
        << QStringList {};
    // A bad duration costs only the duration: v.mov keeps its record and its date. An empty one is
    // no error, and 0:01:05 is accepted as a clock value and becomes 000105.
    QTest::newRow("unconverted date and a bad duration")
        << QByteArray("SourceFile,DateTimeOriginal,Duration\n{dir}/a.jpg,2023:05:01 12:00:00,\n"
                      "{dir}/v.mov,2023-05-01_12.00.00,1.2.3\n{dir}/w.mov,2023-05-01_12.00.01,0:01:05\n")
        << QByteArray() << 0
        << QStringList { "a.jpg|2023-05-01_12.00.00|", "v.mov|2023-05-01_12.00.00|",
               "w.mov|2023-05-01_12.00.01|000105" }
        << QStringList {
               "warning|Warning: cannot read the video duration: 1.2.3, error: it is not a number of seconds"
           };
    // ExifTool's exit code 1 can concern a single file, so the good rows must survive it. In the
    // event the "File is empty" wording is replaced and the lines lose their indentation.
    QTest::newRow("non-zero exit with error text: rows still read")
        << QByteArray("SourceFile,DateTimeOriginal\n{dir}/a.jpg,2023-05-01_12.00.00\n")
        << QByteArray("Error: File is empty - {dir}/e.jpg\n    1 image files read\n") << 1
        << QStringList { "a.jpg|2023-05-01_12.00.00|" }
        << QStringList { "error|Error detected during extracting metadata:\nError: no metadata found in - "
                         "{dir}/e.jpg\n1 image files read" };
    // Error text of nothing but white space counts as none, so the message ends with a full stop
    // instead of a colon and an empty list.
    QTest::newRow("non-zero exit without error text")
        << QByteArray("SourceFile,DateTimeOriginal\n{dir}/a.jpg,2023-05-01_12.00.00\n") << QByteArray("  \n")
        << 2 << QStringList { "a.jpg|2023-05-01_12.00.00|" }
        << QStringList { "error|Error detected during extracting metadata." };
    QTest::newRow("exit 0 with only counts is quiet")
        << QByteArray("SourceFile,DateTimeOriginal\n{dir}/a.jpg,2023-05-01_12.00.00\n")
        << QByteArray("    1 image files read\n") << 0 << QStringList { "a.jpg|2023-05-01_12.00.00|" }
        << QStringList {};
    // With exit code 0 the text is passed on at the lower detail level and unchanged; the count
    // line keeps its four spaces, unlike in the error case.
    QTest::newRow("exit 0 with a warning is passed on")
        << QByteArray("SourceFile,DateTimeOriginal\n{dir}/a.jpg,2023-05-01_12.00.00\n")
        << QByteArray("Warning: [minor] Odd offset - {dir}/a.jpg\n    1 image files read\n") << 0
        << QStringList { "a.jpg|2023-05-01_12.00.00|" }
        << QStringList { "detail|ExifTool's messages:\nWarning: [minor] Odd offset - {dir}/a.jpg\n    1 "
                         "image files read" };
    QTest::newRow("quoted path with a comma")
        << QByteArray("SourceFile,DateTimeOriginal\n\"{dir}/x, \"\"y\"\".jpg\",2023-05-01_12.00.00\n")
        << QByteArray() << 0 << QStringList { "x, \"y\".jpg|2023-05-01_12.00.00|" } << QStringList {};
}

void TestExifToolMetadata::rows_from_output()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, stderr_text);
    QFETCH(int, exit_code);
    QFETCH(QStringList, records);
    QFETCH(QStringList, events);

    const QString dir = m_dir.path() + QStringLiteral("/rows");
    QDir().mkpath(dir);
    const QByteArray dir_bytes = dir.toUtf8();
    ExifToolClient client;
    // replace() edits the fetched copies in place, filling in the folder that is known only at run
    // time. The listed files are never created, since the script prints its answer without looking
    // at them.
    client.exiftool_path = canned_exiftool(
        m_dir.path(), csv.replace("{dir}", dir_bytes), stderr_text.replace("{dir}", dir_bytes), exit_code);
    QStringList files;
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg", "v.mov", "w.mov", "x, \"y\".jpg" })
        files.append(dir + u'/' + QString::fromUtf8(name));

    Capture capture;
    // The progress range is 10 to 90. The single batch reports its end, 90, and the start value is
    // not reported.
    const MediaMetadataResult result
        = client.get_media_metadata(files, 0, 10, 90, capture.on_event(), capture.on_progress(), {});
    QStringList got;
    for (const FileInfo &r : result.records)
        got.append(
            QStringList { r.path.mid(dir.size() + 1), name_date_time(r), r.video_duration }.join(u'|'));
    QCOMPARE(got, records);
    QCOMPARE(result.processed_paths.size(), records.size());
    for (QString &event : events)
        event.replace(QStringLiteral("{dir}"), dir);
    QCOMPARE(capture.event_texts(), events);
    QCOMPARE(capture.progress, QList<int> { 90 });
}

// Each row is one CSV row given as a header and its values. CreationDate comes first when it can
// be read and gives way silently when it cannot. The remaining columns follow a fixed order in
// which the first one present decides, even if its value is unusable.
void TestExifToolMetadata::capture_time_column_choice_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("date_time"); // empty: no record
    QTest::addColumn<QStringList>("events");

    // A phone video: CreateDate in UTC, CreationDate with the local clock time (ExifTool's heading).
    QTest::newRow("phone video: local creation date before CreateDate")
        << "CreateDate,CreationDate,MediaCreateDate" << "2021-04-10_10.44.00,2021-04-10_11.43.59,x" << 0
        << "2021-04-10_11.43.59" << QStringList {};
    QTest::newRow("before DateTimeOriginal too")
        << "DateTimeOriginal,CreateDate,CreationDate" << "2019-02-12_15.27.00,2024-02-02_08.09.57,2019-02-12_15.27.12"
        << 0 << "2019-02-12_15.27.12" << QStringList {};
    QTest::newRow("the group-named column") << "CreateDate,QuickTime:CreationDate"
                                            << "2021-04-10_10.44.00,2021-04-10_11.43.59" << 0
                                            << "2021-04-10_11.43.59" << QStringList {};
    // 23:30 plus 60 minutes passes midnight, so the day has to move along with the time.
    QTest::newRow("the offset applies to it") << "CreateDate,CreationDate" << "2021-04-10_10.44.00,2021-04-10_23.30.00"
                                              << 60 << "2021-04-11_00.30.00" << QStringList {};
    QTest::newRow("a dash gives way") << "CreateDate,CreationDate" << "2021-04-10_10.44.00,-" << 0
                                      << "2021-04-10_10.44.00" << QStringList {};
    QTest::newRow("empty gives way") << "DateTimeOriginal,CreationDate" << "2021-04-10_10.44.00," << 0
                                     << "2021-04-10_10.44.00" << QStringList {};
    QTest::newRow("a zero date gives way quietly") << "CreateDate,CreationDate"
                                                   << "2021-04-10_10.44.00,0000:00:00 00:00:00" << 0
                                                   << "2021-04-10_10.44.00" << QStringList {};
    QTest::newRow("a date without a time gives way quietly")
        << "CreateDate,CreationDate" << "2021-04-10_10.44.00,2019:02:12" << 0 << "2021-04-10_10.44.00"
        << QStringList {};
    QTest::newRow("unusable and alone: no record, quietly") << "CreationDate" << "garbage" << 0 << ""
                                                            << QStringList {};
    // The other columns keep their order, and the first present one is the answer.
    QTest::newRow("still: DateTimeOriginal before CreateDate")
        << "DateTimeOriginal,CreateDate" << "2021-04-10_11.44.00,2021-04-10_11.44.05" << 0 << "2021-04-10_11.44.00"
        << QStringList {};
    // 99 seconds make the value unusable. The good CreateDate beside it is not used as a
    // substitute; the file gets a warning and no record.
    QTest::newRow("an unusable DateTimeOriginal still ends the search")
        << "DateTimeOriginal,CreateDate"
        << "2021:04:10 11:44:99,2021-04-10_11.44.05" << 0 << ""
        << QStringList { "warning|Warning: cannot read the date of v.mov, raw date: '2021:04:10 11:44:99', "
                         "error: there is no such day or time" };
    // The track date stands first in the CSV and still loses, so the choice follows the client's
    // own order and not that of the columns.
    QTest::newRow("track date last") << "QuickTime:TrackCreateDate,QuickTime:MediaCreateDate"
                                     << "2021-04-10_10.44.01,2021-04-10_10.44.02" << 0 << "2021-04-10_10.44.02"
                                     << QStringList {};
}

void TestExifToolMetadata::capture_time_column_choice()
{
    QFETCH(QString, header);
    QFETCH(QString, values);
    QFETCH(int, offset);
    QFETCH(QString, date_time);
    QFETCH(QStringList, events);

    // Names and values are parallel lists matched by index. The plain split knows no quotes, so
    // values in these rows must not contain commas.
    CsvRow row;
    row.names = header.split(u',');
    row.values = values.split(u',');
    Capture capture;
    const std::optional<FileInfo> record = ExifToolClient().process_metadata_row(
        QStringLiteral("/videos/v.mov"), row, offset, capture.on_event());
    // No record turns into a null QString, which compares equal to the empty text in the table.
    QCOMPARE(record ? name_date_time(*record) : QString(), date_time);
    QCOMPARE(capture.event_texts(), events);
}

void TestExifToolMetadata::empty_list_runs_nothing()
{
    const QString marker = m_dir.path() + QStringLiteral("/ran");
    ExifToolClient client;
    // The script's one effect is the marker file, so its absence at the end proves that no process
    // was started.
    client.exiftool_path = write_script(
        m_dir.path() + QStringLiteral("/marker-exiftool"), QStringLiteral("touch '%1'").arg(marker));
    Capture capture;
    const MediaMetadataResult result
        = client.get_media_metadata({}, 0, 0, 85, capture.on_event(), capture.on_progress(), {});
    QVERIFY(result.records.isEmpty());
    QVERIFY(result.processed_paths.isEmpty());
    QVERIFY(capture.events.isEmpty());
    QVERIFY(capture.progress.isEmpty());
    QVERIFY(!QFile::exists(marker));
}

void TestExifToolMetadata::start_failure_is_reported_per_batch()
{
    ExifToolClient client;
    client.exiftool_path = m_dir.path() + QStringLiteral("/no/such/exiftool");
    // 60 files make two batches, of 50 and 10. The files need not exist, because the program never
    // starts.
    QStringList files;
    for (int i = 0; i < 60; ++i)
        files.append(m_dir.path() + QStringLiteral("/f%1.jpg").arg(i));
    Capture capture;
    const MediaMetadataResult result
        = client.get_media_metadata(files, 0, 0, 60, capture.on_event(), capture.on_progress(), {});
    QVERIFY(result.records.isEmpty());
    // One warning per batch, not per file: a failed start is not retried in halves as a timeout
    // is.
    QCOMPARE(capture.events.size(), 2);
    for (const LogEvent &event : capture.events) {
        QCOMPARE(event.kind, LogKind::Warning);
        // The reason after the prefix comes from the system and can differ, so the test asks just
        // that there is one.
        const QString prefix = QStringLiteral("Warning: reading metadata failed: ");
        QVERIFY2(
            event.text().startsWith(prefix) && event.text().size() > prefix.size(), qPrintable(event.text()));
    }
    // Failed batches still move progress on: 50 of 60 files in a range up to 60 is 50, then the
    // end.
    QCOMPARE(capture.progress, (QList<int> { 50, 60 }));
}

void TestExifToolMetadata::timed_out_batch_costs_only_its_file_data()
{
    QTest::addColumn<int>("parallel");
    QTest::newRow("one batch at a time") << 1;
    QTest::newRow("two side by side") << 2;
}

void TestExifToolMetadata::timed_out_batch_costs_only_its_file()
{
    QFETCH(int, parallel);
    const QString folder = m_dir.path() + QStringLiteral("/timeout%1").arg(parallel);
    // 120 files make batches of 50, 50 and 20.
    QStringList files = stamped_jpegs().mid(0, 120);
    // The second batch (files 51-100) holds the file that makes the stand-in hang.
    const QString hanging = folder + QStringLiteral("/IMG_0060_hang.jpg");
    QDir().mkpath(folder);
    // A copy under another name, so the shared JPEG stays usable. Its name contains "hang", which
    // the wrapper searches for; the folder's name must not, or other batches would hang too.
    QVERIFY(QFile::copy(files[59], hanging));
    files[59] = hanging;

    ExifToolClient client;
    client.exiftool_path = wrapped_exiftool(folder);
    client.parallel_batches = parallel;
    // Replaces the planned timeout of at least 60 seconds. Five or six halvings take 50 files down
    // to one, and the attempts that include the hanging file run into this limit, so it sets how
    // long the test takes.
    client.batch_timeout_seconds = 2;
    Capture capture;
    const MediaMetadataResult result
        = client.get_media_metadata(files, 0, 0, 85, capture.on_event(), capture.on_progress(), {});

    // The batch is read again in halves (the stand-in hangs before ExifTool can tell the file it
    // is on) until the hanging file is alone; only that file is skipped.
    QStringList read;
    for (const FileInfo &record : result.records)
        read.append(record.path);
    QStringList expected = files;
    expected.removeAt(59);
    // Compared as a list, so the records recovered from the halves must also be back in the order
    // of the request.
    QCOMPARE(read, expected);
    // The last file is at index 119, and 08:00:00 plus 119 seconds is 08:01:59.
    QCOMPARE(name_date_time(result.records.last()), QStringLiteral("2023-05-01_08.01.59"));
    QCOMPARE(capture.event_texts(),
        QStringList { "warning|⚠️ Skipped " + hanging + ": ExifTool took too long on this file" });
    QCOMPARE(client.failed_files.keys(), QStringList { hanging });
    // The halves report no progress of their own. The values are cut to whole numbers: 50 of 120
    // files in a range of 85 is 35.4, and 100 of 120 is 70.8.
    QCOMPARE(capture.progress, (QList<int> { 35, 70, 85 }));
}

void TestExifToolMetadata::cancel_during_third_batch_gives_nothing_data()
{
    QTest::addColumn<int>("parallel");
    QTest::newRow("one batch at a time") << 1;
    QTest::newRow("two side by side") << 2;
}

void TestExifToolMetadata::cancel_during_third_batch_gives_nothing()
{
    QFETCH(int, parallel);
    const QString folder = m_dir.path() + QStringLiteral("/cancel%1").arg(parallel);
    const QStringList files = stamped_jpegs();
    ExifToolClient client;
    client.exiftool_path = wrapped_exiftool(folder, QStringLiteral("1"));
    client.parallel_batches = parallel;

    Capture capture;
    // Two batches are read; the third is stopped while it runs (its child sleeps a second first).
    const ExifToolCancelCallback cancel
        = [&capture] { return capture.progress.size() >= 2 && ++capture.cancel_calls >= 3; };
    const MediaMetadataResult result
        = client.get_media_metadata(files, 0, 0, 85, capture.on_event(), capture.on_progress(), cancel);
    // Cancelling is all or nothing: the records of the two finished batches are thrown away as
    // well, and no event reports it.
    QVERIFY(result.records.isEmpty());
    QVERIFY(result.processed_paths.isEmpty());
    // 50 and 100 of 150 files in a range of 85 are 28.3 and 56.7, cut to 28 and 56. The missing 85
    // shows that the third batch did not finish.
    QCOMPARE(capture.progress, (QList<int> { 28, 56 }));
    QVERIFY(capture.events.isEmpty());
}

void TestExifToolMetadata::side_by_side_equals_one_at_a_time()
{
    const QString folder = m_dir.path() + QStringLiteral("/same");
    QStringList files = stamped_jpegs().mid(0, 130);
    // Batch two meets a missing file (ExifTool exits 1) and a zero date; batch three an empty file.
    files.insert(70, folder + QStringLiteral("/missing.jpg"));
    const QString zero = folder + QStringLiteral("/zero.jpg");
    QDir().mkpath(folder);
    // The zero date is stamped on a copy, because the shared JPEGs must keep their times for the
    // other tests.
    QVERIFY(QFile::copy(files.at(80), zero));
    QVERIFY(stamp_tags({ { zero, { QStringLiteral("-DateTimeOriginal#=0000:00:00 00:00:00") } } }));
    files[80] = zero;
    files.append(write_file(folder + QStringLiteral("/empty.jpg"), QByteArray()));

    QList<QStringList> records;
    QList<QStringList> events;
    QList<QList<int>> progress;
    // A fresh client and Capture per run keep the first run's state out of the second. Side by
    // side, a later batch may finish first, so equal lists mean that results are delivered in
    // batch order.
    for (int parallel : { 1, 2 }) {
        ExifToolClient client;
        client.exiftool_path = QStringLiteral("/usr/bin/exiftool");
        client.parallel_batches = parallel;
        Capture capture;
        const MediaMetadataResult result
            = client.get_media_metadata(files, 60, 0, 100, capture.on_event(), capture.on_progress(), {});
        records.append(record_lines(result.records));
        events.append(capture.event_texts());
        progress.append(capture.progress);
    }
    QCOMPARE(records.at(1), records.at(0));
    QCOMPARE(events.at(1), events.at(0));
    QCOMPARE(progress.at(1), progress.at(0));

    // 132 files less the missing one, the zero date and the empty one leave 129.
    QCOMPARE(records.at(0).size(), 129);
    // The offset of 60 minutes moves the first file from 08:00:00 to 09:00:00.
    QVERIFY(
        records.at(0).first().startsWith(files.first() + QStringLiteral("|2023-05-01_09.00.00|20230501|")));
    // The order is fixed: the second batch gives ExifTool's error text before the warning about
    // one of its rows, and the third batch's error follows.
    QCOMPARE(events.at(0).size(), 3);
    QVERIFY2(events.at(0).at(0).startsWith(
                 QStringLiteral("error|Error detected during extracting metadata:\nError: File not found")),
        qPrintable(events.at(0).at(0)));
    QVERIFY(
        events.at(0).at(1).startsWith(QStringLiteral("warning|Warning: cannot read the date of zero.jpg")));
    QVERIFY(events.at(0).at(2).startsWith(
        QStringLiteral("error|Error detected during extracting metadata:\nError: no metadata found in - %1\n")
            .arg(files.last())));
    // 50 and 100 of 132 files are 37.9 and 75.8 percent, cut to 37 and 75.
    QCOMPARE(progress.at(0), (QList<int> { 37, 75, 100 }));
}

// Runs the class with a QCoreApplication, so no display is needed. As the Q_OBJECT class is
// defined in a .cpp file, its generated .moc has to be included after it.
QTEST_GUILESS_MAIN(TestExifToolMetadata)
#include "test_exiftool_metadata.moc"
