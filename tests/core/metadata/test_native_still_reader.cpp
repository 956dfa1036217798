// The native reader of stills against the real ExifTool: for every still it answers, the values it
// gives must equal, typed, those ExifTool's row gives the program (capture time, panorama texts,
// size, camera); everything else must be deferred. Runs over every still of the shared camera
// corpus and over files made here.
#include "metadata/exiftool_client.h"
#include "metadata/native_still_reader.h"
#include "naming/rules.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {

// ExifTool's main-pass rows of `files`, by path as given.
QHash<QString, CsvRow> exiftool_rows(const QStringList &files)
{
    // Collects the rows through the client's own main pass, so they carry what the program itself
    // would see. The records that pass returns are dropped; only the raw rows handed to on_row are
    // kept.
    ExifToolClient client;
    // qFatal ends the whole test program here: with no ExifTool there is nothing to compare
    // against, and going on would only report misleading differences.
    if (!client.check_available())
        qFatal("ExifTool is needed");
    // The client may report a path spelled differently from the one it was given, so both sides
    // are matched in normalised form. If two given files normalise alike, the later one takes the
    // entry.
    QHash<QString, QString> by_norm;
    for (const QString &file : files)
        by_norm.insert(naming::norm_path(file), file);
    // Filled by the callback below while get_media_metadata runs, so it is complete only once that
    // call has returned.
    QHash<QString, CsvRow> rows;
    // Turns the reported path back into the caller's spelling, because callers look rows up by the
    // path they passed in. A path that matches no given file is kept as reported rather than
    // dropped.
    client.on_row = [&](const QString &path, const CsvRow &row) {
        rows.insert(by_norm.value(naming::norm_path(path), path), row);
    };
    // No event, progress or cancel callback is passed: the run cannot be stopped from here, and
    // files without a row simply have no entry in the result.
    client.get_media_metadata(files, 0, 0, 100, {}, {}, {});
    return rows;
}

// The values a reading gives, named, for comparing field by field.
QList<std::pair<QString, QString>> fields(const MetadataFacts &facts)
{
    // Writes a missing number as "none", so that a width that is absent and a width of 0 come out
    // as different texts.
    const auto number = [](const std::optional<qint64> &value) {
        return value ? QString::number(*value) : QStringLiteral("none");
    };
    // The order is fixed because compare() pairs the two lists by index, not by name. The capture
    // time is written to the second, so anything finer does not show in this text.
    return { { QStringLiteral("capture time"),
                 facts.capture_time.to_string(QStringLiteral("yyyy-MM-dd HH:mm:ss")) },
        { QStringLiteral("keywords"), facts.keywords },
        { QStringLiteral("description"), facts.image_description },
        { QStringLiteral("user comment"), facts.user_comment },
        { QStringLiteral("width"), number(facts.width) }, { QStringLiteral("height"), number(facts.height) },
        { QStringLiteral("duration"), facts.video_duration }, { QStringLiteral("make"), facts.make },
        { QStringLiteral("model"), facts.model }, { QStringLiteral("serial number"), facts.serial } };
}

// Checks what the native reader gives against what ExifTool's row gives the program, typed;
// gives the differences, empty when equal.
QString compare(const QString &file, const CsvRow &exiftool, const MetadataFacts &native)
{
    // A separate client that only turns the row into facts, so the expected side goes through the
    // program's own conversion instead of a second one written for the test.
    ExifToolClient client;
    // Holds no value when the row yields no capture time. That counts as a difference, since a
    // native answer then claims more than ExifTool's row supports.
    const std::optional<MetadataFacts> expected = client.row_facts(file, exiftool, 0, {});
    if (!expected)
        return QStringLiteral("ExifTool's row gives no capture time");
    // Every differing field is collected, not just the first. A width of 64 against 60 reads
    // "width: ExifTool '64', native '60'".
    QStringList differences;
    const auto wanted = fields(*expected);
    const auto given = fields(native);
    // Both lists come from fields(), so they have the same length and the same name at each index.
    // The three values go into one arg() call, which fills all places at once; a value that itself
    // contains "%1" is left as it is.
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted.at(i).second != given.at(i).second)
            differences.append(QStringLiteral("%1: ExifTool '%2', native '%3'")
                                   .arg(wanted.at(i).first, wanted.at(i).second, given.at(i).second));
    }
    // Fields the list above would miss are still compared.
    if (differences.isEmpty() && *expected != native)
        differences.append(QStringLiteral("the values differ"));
    // An empty list joins to an empty string, which is what callers test for as "equal".
    return differences.join(QStringLiteral("; "));
}

// A file kept with the tests (tests/data), read where it lies and copied before any change.
QString test_data_path(const QString &relative)
{
    // The macro must expand to a string literal, because it is joined to "/" at compile time
    // inside QStringLiteral.
    return QStringLiteral(VELLAMORINE_TEST_DATA_DIR "/") + relative;
}

// Works by exclusion: a suffix that is not listed, or no suffix at all, counts as a still. A new
// image format in the corpus is thus tested without a change here, while a new video or text type
// must be added to the list.
bool is_still(const QString &path)
{
    static const QStringList not_stills = { QStringLiteral("mov"), QStringLiteral("mp4"),
        QStringLiteral("mts"), QStringLiteral("m2ts"), QStringLiteral("avi"), QStringLiteral("mkv"),
        QStringLiteral("3gp"), QStringLiteral("m4v"), QStringLiteral("mpg"), QStringLiteral("mpeg"),
        QStringLiteral("webm"), QStringLiteral("xmp"), QStringLiteral("md"), QStringLiteral("txt") };
    // Only the part after the last dot counts, in lower case: "CLIP.MOV" gives "mov" and is left
    // out.
    return !not_stills.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared,
// initTestCase first. A slot whose name ends in _data fills the table for the slot of the same
// name without that ending, which then runs once per row.
class TestNativeStillReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void corpus_agrees_or_defers();
    void made_stills_data();
    void made_stills();
    void avif_stills_data();
    void avif_stills();
    void damaged_input_defers_data();
    void damaged_input_defers();

private:
    // Shared by all cases and deleted with everything in it when the test object goes, so cases
    // must use different names inside it.
    QTemporaryDir m_dir;
};

// Runs before every other slot; if a check fails here, Qt Test runs none of the test functions.
void TestNativeStillReader::initTestCase()
{
    // Comes first so that whatever the cases start later already runs with the isolated home.
    isolate_home();
    QVERIFY(m_dir.isValid());
}

// Reads the whole corpus both ways and compares only the stills the native reader answers. A
// deferral is no failure, but it must give its reason.
void TestNativeStillReader::corpus_agrees_or_defers()
{
    const QString corpus = corpus_dir();
    // The corpus is optional: without it the case is reported as skipped, not failed.
    if (corpus.isEmpty())
        QSKIP("the shared camera corpus is not there");
    QStringList stills;
    QDirIterator walk(corpus, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (is_still(path))
            stills.append(path);
    }
    // The directory walk promises no order; sorting makes the report the same from run to run.
    stills.sort();
    QVERIFY(!stills.isEmpty());
    // All stills go to ExifTool in one call, and the rows come back keyed by path, so their order
    // does not matter.
    const QHash<QString, CsvRow> rows = exiftool_rows(stills);
    const QList<NativeStillRead> reads = native_still_reader::read_files(stills);
    // The loop below takes read i as the answer for still i, so a missing or extra read must stop
    // the case before any indexing.
    QCOMPARE(reads.size(), stills.size());

    // Mismatches are gathered and checked after the loop, so one run shows every file that
    // disagrees.
    QStringList mismatches;
    QStringList deferred;
    qsizetype answered = 0;
    QMap<QString, std::pair<int, int>> by_format; // suffix -> read natively, stills
    for (qsizetype i = 0; i < stills.size(); ++i) {
        const QString relative = QDir(corpus).relativeFilePath(stills.at(i));
        const NativeStillRead &read = reads.at(i);
        // The first use of a suffix inserts a pair of zeros. The reference then counts the still
        // in second and, if it was answered, in first. "A.JPG" and "b.jpg" share one entry because
        // the suffix is lowered.
        std::pair<int, int> &format = by_format[QFileInfo(relative).suffix().toLower()];
        ++format.second;
        if (read.facts)
            ++format.first;
        if (!read.facts) {
            // A deferral without a reason fails at once, naming the file.
            QVERIFY2(!read.deferral.isEmpty(), qPrintable(relative));
            deferred.append(QStringLiteral("  %1: %2").arg(relative, read.deferral));
            continue;
        }
        ++answered;
        // The lookup needs the very path given to exiftool_rows(). If ExifTool gave no row for it,
        // value() hands compare() a default-made row.
        const QString difference = compare(stills.at(i), rows.value(stills.at(i)), *read.facts);
        if (!difference.isEmpty())
            mismatches.append(QStringLiteral("%1: %2").arg(relative, difference));
    }
    // Entries come out sorted by suffix, as QMap keeps its keys: three of five HEIC files answered
    // reads "heic 3/5".
    QStringList formats;
    for (auto format = by_format.cbegin(); format != by_format.cend(); ++format)
        formats.append(QStringLiteral("%1 %2/%3").arg(format.key()).arg(format->first).arg(format->second));
    // Printed before the final checks, so the summary is in the log even when they fail. The casts
    // are there because qsizetype differs in width between platforms, while %lld needs a long
    // long.
    qInfo("%lld of %lld stills read natively (%s); deferred to ExifTool:\n%s", qlonglong(answered),
        qlonglong(stills.size()), qPrintable(formats.join(QStringLiteral(", "))),
        qPrintable(deferred.join(u'\n')));
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
    // The comparison means something only when the native reader answers for real camera files.
    QVERIFY(answered >= 10);
}

// Each row names a source, the tags stamped into it and whether the native reader must answer. The
// rows come in pairs of a kind: where the sources of a value agree it must answer, where they
// conflict it must defer.
void TestNativeStillReader::made_stills_data()
{
    // The file is made here (jpg, png, tif) or copied from the files kept with the tests or from the
    // corpus (a path inside either), then stamped.
    QTest::addColumn<QString>("source");
    // Passed to ExifTool as arguments, so an entry may also be an option such as -charset, and the
    // order counts.
    QTest::addColumn<QStringList>("assignments");
    // True means the reader must answer and match ExifTool's row; false means it must defer, even
    // if its answer would have been right.
    QTest::addColumn<bool>("native");

    // A name without a slash makes made_stills() draw a new image, with the suffix choosing the
    // format.
    const QString jpg = QStringLiteral("shot.jpg");
    const QString date = QStringLiteral("-DateTimeOriginal=2023:05:01 12:00:00");
    QTest::newRow("capture time") << jpg << QStringList { date } << true;
    QTest::newRow("both EXIF dates, make, description, IPTC keywords")
        << jpg
        << QStringList { date, QStringLiteral("-CreateDate=2023:05:01 12:00:03"),
               QStringLiteral("-Make=Canon"), QStringLiteral("-ImageDescription=Harbour at dusk"),
               QStringLiteral("-IPTC:Keywords=boat"), QStringLiteral("-IPTC:Keywords=Panorama") }
        << true;
    // The two blanks at the end are deliberate: both sides must treat the padding alike for the
    // comments to compare equal.
    QTest::newRow("user comment") << jpg << QStringList { date, QStringLiteral("-UserComment=Dinner  ") }
                                  << true;
    // 29 February 2020 is a real leap day, the counterpart to the 30 February row further down,
    // which must be deferred.
    QTest::newRow("only a create date")
        << jpg << QStringList { QStringLiteral("-CreateDate=2020:02:29 23:59:59") } << true;
    QTest::newRow("no capture time") << jpg << QStringList { QStringLiteral("-Make=Canon") } << false;
    QTest::newRow("date only in XMP")
        << jpg << QStringList { QStringLiteral("-XMP:DateTimeOriginal=2023:05:01 12:00:00") } << true;
    QTest::newRow("XMP date with fraction and zone")
        << jpg << QStringList { QStringLiteral("-XMP:DateTimeOriginal=2023:05:01 12:00:00.25+02:00") }
        << true;
    // The XMP time names a zone and the EXIF time does not, yet both show 12:00:00, so this counts
    // as agreement. The other XMP date is years away and must not cause a deferral.
    QTest::newRow("EXIF and XMP agree, XMP with a zone")
        << jpg
        << QStringList { date, QStringLiteral("-XMP:DateTimeOriginal=2023:05:01 12:00:00Z"),
               QStringLiteral("-XMP:CreateDate=2021:01:01 00:00:00") }
        << true;
    QTest::newRow("EXIF and XMP dates disagree")
        << jpg << QStringList { date, QStringLiteral("-XMP:DateTimeOriginal=2021:01:01 00:00:00") } << false;
    QTest::newRow("XMP date without a time")
        << jpg << QStringList { QStringLiteral("-XMP:CreateDate=2021:01:01") } << false;
    QTest::newRow("IPTC date and time, no EXIF capture time")
        << jpg
        << QStringList { QStringLiteral("-IPTC:DateCreated=2022:03:04"),
               QStringLiteral("-IPTC:TimeCreated=10:11:12"),
               QStringLiteral("-CreateDate=2020:01:01 00:00:00") }
        << false;
    QTest::newRow("description in UTF-8")
        << jpg << QStringList { date, QStringLiteral("-ImageDescription=Café全景") } << false;
    QTest::newRow("user comment in Unicode") << jpg
                                             << QStringList { date, QStringLiteral("-UserComment=全景"),
                                                    QStringLiteral("-charset"), QStringLiteral("exif=utf8") }
                                             << false;
    // ExifTool leaves a year before 1000 or after 2999 as it stands, and so does the native reader.
    QTest::newRow("year after 2999")
        << jpg << QStringList { QStringLiteral("-DateTimeOriginal=3001:01:02 03:04:05") } << true;
    // One year on either side of the range named above, put in two different tags of the same
    // file.
    QTest::newRow("years 999 and 9999")
        << jpg
        << QStringList { QStringLiteral("-DateTimeOriginal=0999:01:02 03:04:05"),
               QStringLiteral("-CreateDate=9999:12:31 23:59:59") }
        << true;
    QTest::newRow("date that does not exist")
        << jpg << QStringList { QStringLiteral("-DateTimeOriginal=2023:02:30 10:00:00") } << false;
    // The camera: make, model and serial number, padded as cameras pad them, and in XMP.
    QTest::newRow("make, model and serial number")
        << jpg
        << QStringList { date, QStringLiteral("-Make=Canon  "), QStringLiteral("-Model=Canon EOS 1300D   "),
               QStringLiteral("-ExifIFD:SerialNumber=0223073000724  ") }
        << true;
    // The serial number stands in three places, all 77. The next row changes one of them to 78,
    // and that alone must turn the answer into a deferral.
    QTest::newRow("model and serial number agree with XMP")
        << jpg
        << QStringList { date, QStringLiteral("-Model=X100"), QStringLiteral("-XMP-tiff:Model=X100"),
               QStringLiteral("-ExifIFD:SerialNumber=77"), QStringLiteral("-XMP-aux:SerialNumber=77"),
               QStringLiteral("-XMP-exifEX:SerialNumber=77") }
        << true;
    QTest::newRow("XMP serial number differs")
        << jpg
        << QStringList { date, QStringLiteral("-ExifIFD:SerialNumber=77"),
               QStringLiteral("-XMP-aux:SerialNumber=78") }
        << false;
    // Unlike a date, which is accepted from XMP alone, a serial number found only there is left to
    // ExifTool; the model in the next row is treated the same way.
    QTest::newRow("serial number only in XMP")
        << jpg << QStringList { date, QStringLiteral("-XMP-exifEX:SerialNumber=77") } << false;
    QTest::newRow("model only in XMP")
        << jpg << QStringList { date, QStringLiteral("-XMP-tiff:Model=X100") } << false;
    QTest::newRow("model in UTF-8") << jpg << QStringList { date, QStringLiteral("-Model=Caméra") } << false;
    // Maker notes that hold a serial number: EXIF's wins; without it, ExifTool prints the notes'.
    QTest::newRow("Nikon notes' serial number, no EXIF one")
        << QStringLiteral("lychee/mongolia.jpeg")
        << QStringList { QStringLiteral("-XMP:All="), QStringLiteral("-IPTC:All=") } << false;
    QTest::newRow("Nikon notes' serial number under EXIF's")
        << QStringLiteral("lychee/mongolia.jpeg")
        << QStringList { QStringLiteral("-XMP:All="), QStringLiteral("-IPTC:All="),
               QStringLiteral("-ExifIFD:SerialNumber=BODY123") }
        << true;
    QTest::newRow("Canon notes, EXIF serial number")
        << QStringLiteral("exifr/canon-dslr.jpg") << QStringList { QStringLiteral("-Model=Canon EOS") }
        << true;

    const QString png = QStringLiteral("shot.png");
    QTest::newRow("PNG with EXIF") << png << QStringList { date, QStringLiteral("-EXIF:Make=Canon") } << true;
    QTest::newRow("PNG with XMP") << png
                                  << QStringList { QStringLiteral(
                                         "-XMP:CreateDate=2023:05:01 12:00:00+01:00") }
                                  << true;
    // The text chunk gives the make a second source under the same column name, so the file must
    // be deferred although its EXIF date is fine.
    QTest::newRow("PNG text chunk named like a column")
        << png << QStringList { date, QStringLiteral("-PNG:Make=Nikon") } << false;

    const QString tif = QStringLiteral("shot.tif");
    QTest::newRow("TIFF with EXIF, texts and IPTC")
        << tif
        << QStringList { date, QStringLiteral("-CreateDate=2023:05:01 12:00:03"),
               QStringLiteral("-Make=Epson "), QStringLiteral("-ImageDescription=Scan"),
               QStringLiteral("-IPTC:Keywords=archive") }
        << true;
    // The image is made 64 pixels wide, so a stamped width of 999 contradicts the picture itself.
    QTest::newRow("TIFF with an XMP width that differs")
        << tif << QStringList { date, QStringLiteral("-XMP-tiff:ImageWidth=999") } << false;

    const QString heic = QStringLiteral("lychee/classic-car.heic");
    QTest::newRow("HEIC with its dates changed")
        << heic << QStringList { QStringLiteral("-AllDates=2021:06:07 08:09:10") } << true;
    // The stamped 123 by 77 stands in EXIF only; the picture keeps its own size, and the conflict
    // must be left to ExifTool.
    QTest::newRow("HEIC with an EXIF size that differs")
        << heic
        << QStringList { QStringLiteral("-IFD0:ImageWidth=123"), QStringLiteral("-IFD0:ImageHeight=77") }
        << false;
    QTest::newRow("HEIC with an XMP date that differs")
        << heic << QStringList { QStringLiteral("-XMP:DateTimeOriginal=2001:01:01 01:01:01") } << false;

    const QString avif = QStringLiteral("avif/exif_only.avif");
    QTest::newRow("AVIF with its dates changed")
        << avif << QStringList { QStringLiteral("-AllDates=2021:06:07 08:09:10") } << true;
    QTest::newRow("AVIF with an EXIF size that differs")
        << avif
        << QStringList { QStringLiteral("-IFD0:ImageWidth=123"), QStringLiteral("-IFD0:ImageHeight=77") }
        << false;
}

// Prepares a file of its own, stamps it, then reads the same bytes with both readers. The stamping
// must come first, or the two would be compared on an untouched image.
void TestNativeStillReader::made_stills()
{
    QFETCH(QString, source);
    QFETCH(QStringList, assignments);
    QFETCH(bool, native);

    // Named after the row's tag, which keeps rows that share a source name apart. Tags must
    // therefore stay unique and usable as a folder name.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QString file;
    // Looked up for every source, even a plain "shot.jpg", so a file of that name in the test data
    // would be used in place of a made one.
    const QString kept = test_data_path(source);
    if (QFileInfo::exists(kept)) {
        QVERIFY(QDir().mkpath(folder));
        file = QDir(folder).filePath(QFileInfo(source).fileName());
        QVERIFY(QFile::copy(kept, file));
        // The copy may carry over read-only permissions; it is made writable for its owner before
        // the tags are changed.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else if (source.contains(u'/')) {
        file = copy_corpus_file(source, QDir(folder).filePath(QFileInfo(source).fileName()));
        // An empty path means the corpus could not supply the file, so only this row is skipped
        // and the others still run.
        if (file.isEmpty())
            QSKIP("the shared camera corpus is not there");
    } else {
        // Width and height differ on purpose: a reader that swapped them would give 20 by 64 and
        // be caught.
        file = make_image(QDir(folder).filePath(source), QSize(64, 20));
    }
    QString error;
    QVERIFY2(stamp_tags({ { file, assignments } }, &error), qPrintable(error));
    const NativeStillRead read = native_still_reader::read_file(file);
    const CsvRow exiftool = exiftool_rows({ file }).value(file);
    if (native) {
        // A deferral fails here and shows the reader's own reason, before facts is dereferenced
        // below.
        QVERIFY2(read.facts.has_value(), qPrintable(read.deferral));
        const QString difference = compare(file, exiftool, *read.facts);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        return;
    }
    QVERIFY2(
        !read.facts, qPrintable(QStringLiteral("answered: %1").arg(compare(file, exiftool, *read.facts))));
    QVERIFY(!read.deferral.isEmpty());
}

void TestNativeStillReader::avif_stills_data()
{
    // Small AVIF files kept with the tests (tests/data/avif, made by make_samples.sh there) and read
    // as they are; `deferral` is part of the reason when the native reader must leave one to ExifTool
    // (who reads the second TIFF block, and the movie box's dates).
    QTest::addColumn<QString>("name");
    // Empty when the reader must answer. Otherwise it is a piece of the expected reason, so
    // rewording a reason in the reader can fail these rows.
    QTest::addColumn<QString>("deferral");

    QTest::newRow("no metadata") << QStringLiteral("plain.avif") << QStringLiteral("no capture time");
    QTest::newRow("EXIF dates, make and texts") << QStringLiteral("exif_only.avif") << QString();
    QTest::newRow("XMP dates with a zone") << QStringLiteral("xmp_only.avif") << QString();
    QTest::newRow("EXIF and XMP agree") << QStringLiteral("exif_xmp_agree.avif") << QString();
    QTest::newRow("EXIF and XMP dates disagree")
        << QStringLiteral("exif_xmp_disagree.avif") << QStringLiteral("DateTimeOriginal differs");
    QTest::newRow("no date, odd size with alpha")
        << QStringLiteral("no_date_alpha_17x5.avif") << QStringLiteral("no capture time");
    QTest::newRow("grid of two tiles") << QStringLiteral("grid_128x64.avif") << QString();
    QTest::newRow("rotated and mirrored, dates by ExifTool")
        << QStringLiteral("rotated_17x5.avif") << QString();
    QTest::newRow("dates and description by ExifTool")
        << QStringLiteral("exiftool_written.avif") << QString();
    QTest::newRow("EXIF led by its own header") << QStringLiteral("exif_prefixed.avif") << QString();
    QTest::newRow("EXIF header length past another TIFF block")
        << QStringLiteral("exif_header_past_decoy.avif") << QStringLiteral("TIFF byte order mark before");
    QTest::newRow("sequence with a movie box")
        << QStringLiteral("sequence.avif") << QStringLiteral("movie box");
}

// Reads the kept files where they lie, with no copy and no stamping, so nothing here may write to
// them.
void TestNativeStillReader::avif_stills()
{
    QFETCH(QString, name);
    QFETCH(QString, deferral);

    const QString file = test_data_path(QStringLiteral("avif/") + name);
    // These files belong to the tests, so a missing one is a failure, not a skip as with the
    // corpus.
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    // Even the files that end in a deferral must be accepted by tries(): the decision to defer has
    // to come from reading them.
    QVERIFY(native_still_reader::tries(file));
    const NativeStillRead read = native_still_reader::read_file(file);
    if (!deferral.isEmpty()) {
        QVERIFY2(!read.facts, "answered a file it should leave to ExifTool");
        // Checks the reason and not just the deferral, so a file turned down for some unrelated
        // cause does not pass.
        QVERIFY2(read.deferral.contains(deferral), qPrintable(read.deferral));
        return;
    }
    QVERIFY2(read.facts.has_value(), qPrintable(read.deferral));
    // ExifTool is started only for files that were answered; a deferral has no values to compare.
    const QString difference = compare(file, exiftool_rows({ file }).value(file), *read.facts);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestNativeStillReader::damaged_input_defers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The damaged inputs are cut from a real JPEG, so each differs from a readable file only in
    // the damage named by its tag.
    const QByteArray jpeg = read_all(make_image(m_dir.filePath(QStringLiteral("whole.jpg")), QSize(32, 32)));
    // With no bytes, the cuts below would all be empty and merely repeat the "empty" row.
    QVERIFY(!jpeg.isEmpty());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not an image") << QByteArray("hello, this is text and no picture at all");
    // Four bytes hold the two-byte start marker and the marker of the first segment, but not that
    // segment's length.
    QTest::newRow("JPEG start only") << jpeg.left(4);
    QTest::newRow("JPEG cut in half") << jpeg.left(jpeg.size() / 2);
    // After the start marker and the segment marker, bytes 4 and 5 hold the segment length, high
    // byte first. Setting both to 0xff makes it 65535; the size check keeps the two writes inside
    // the array.
    QByteArray wrong_length = jpeg;
    if (wrong_length.size() > 6) {
        wrong_length[4] = char(0xff); // the first segment claims to run far beyond the end
        wrong_length[5] = char(0xff);
    }
    QTest::newRow("segment longer than the file") << wrong_length;
}

// Works on bytes in memory and never asks ExifTool: damaged input must end in a deferral with a
// reason, not in partial facts.
void TestNativeStillReader::damaged_input_defers()
{
    QFETCH(QByteArray, bytes);
    const NativeStillRead read = native_still_reader::read_bytes(bytes);
    QVERIFY(!read.facts);
    QVERIFY(!read.deferral.isEmpty());
}

// Makes a main() with a QCoreApplication and no GUI, so the test also runs where there is no
// display.
QTEST_GUILESS_MAIN(TestNativeStillReader)
#include "test_native_still_reader.moc"
