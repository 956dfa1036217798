// The native reader of stills on variants of real files: each structure ExifTool reads and the
// reader does not model must leave the file to ExifTool, and every answer it still gives must make
// the record ExifTool's reading makes. Also: counts read from a file are bounded, a stop is seen
// while a file is read, and a file's answer does not depend on its neighbours.
#include "metadata/exiftool_client.h"
#include "metadata/native_still_reader.h"
#include "naming/rules.h"
#include "media_fixtures.h"
#include "still_variants.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <random>

namespace {

using namespace still_variants;

// ExifTool's records of `files` (the program's own reading), by path as given.
QHash<QString, std::optional<FileInfo>> exiftool_records(const QStringList &files)
{
    ExifToolClient client;
    if (!client.check_available())
        qFatal("ExifTool is needed");
    QHash<QString, QString> by_norm;
    for (const QString &file : files)
        by_norm.insert(naming::norm_path(file), file);
    QHash<QString, std::optional<FileInfo>> records;
    for (const QString &file : files)
        records.insert(file, std::nullopt);
    client.on_row = [&](const QString &path, const CsvRow &row) {
        const QString file = by_norm.value(naming::norm_path(path), path);
        records.insert(file, client.process_metadata_row(file, row, 0, {}));
    };
    client.get_media_metadata(files, 0, 0, 100, {}, {}, {});
    return records;
}

QString record_text(const std::optional<FileInfo> &record)
{
    if (!record)
        return QStringLiteral("(no record)");
    return QStringList { name_date_time(*record), capture_day_text(*record),
        record->is_panorama ? QStringLiteral("pano") : QString(), record->make }
        .join(u'|');
}

QString read_text(const NativeStillRead &read)
{
    if (!read.facts)
        return QStringLiteral("deferred");
    return QStringLiteral("answered: ")
        + record_text(record_from_facts(QStringLiteral("x.jpg"), *read.facts));
}

int env_number(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// A made JPEG or PNG of a few pixels with a capture time, as the byte edits' base.
QByteArray made_still(const QString &folder, const QString &name)
{
    const QString path = make_image(QDir(folder).filePath(name), QSize(32, 16));
    stamp_tags({ { path,
        { QStringLiteral("-EXIF:DateTimeOriginal=2020:01:02 03:04:05"),
            QStringLiteral("-EXIF:Make=Canon") } } });
    return read_all(path);
}

} // namespace

class TestNativeStillVariants : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unmodelled_structures_defer_data();
    void unmodelled_structures_defer();
    void variants_agree_or_defer();
    void absurd_counts_data();
    void absurd_counts();
    void stop_is_seen_while_a_file_is_read();
    void same_rows_in_any_order_data();
    void same_rows_in_any_order();

private:
    QTemporaryDir m_dir;
    QHash<QString, QByteArray> m_made; // the made stills, by name, each stamped once
};

void TestNativeStillVariants::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
}

void TestNativeStillVariants::unmodelled_structures_defer_data()
{
    // Each edit puts into an otherwise plain still a structure ExifTool reads a date, keyword or
    // make from (or may), which the native reader does not model: it must defer the file.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("reason");
    const QString jpg = QStringLiteral("made.jpg");
    QTest::newRow("APP12 picture info")
        << jpg << QStringLiteral("app12-picture-info") << QStringLiteral("APP12");
    QTest::newRow("second EXIF segment")
        << jpg << QStringLiteral("second-exif-segment") << QStringLiteral("two EXIF");
    QTest::newRow("two XMP segments")
        << jpg << QStringLiteral("two-xmp-segments") << QStringLiteral("two XMP");
    QTest::newRow("extended XMP") << jpg << QStringLiteral("extended-xmp") << QStringLiteral("APP1");
    QTest::newRow("EXIF header Exif\\0\\xff")
        << jpg << QStringLiteral("exif-header-ff") << QStringLiteral("APP1");
    QTest::newRow("XMP header XMP\\0") << jpg << QStringLiteral("xmp-nul-header") << QStringLiteral("APP1");
    QTest::newRow("EXIF in Photoshop's block")
        << jpg << QStringLiteral("app13-exif") << QStringLiteral("0x0422");
    QTest::newRow("two IPTC resources")
        << jpg << QStringLiteral("app13-two-iptc") << QStringLiteral("two IPTC");
    QTest::newRow("Casio QVCI segment") << jpg << QStringLiteral("qvci") << QStringLiteral("QVCI");
    QTest::newRow("XMP exif prefix of another namespace")
        << jpg << QStringLiteral("xmp-foreign-exif-ns") << QStringLiteral("XMP holds DateTimeOriginal");
    QTest::newRow("IFD1 links a second EXIF IFD")
        << jpg << QStringLiteral("ifd1-second-exif") << QStringLiteral("EXIF IFD linked from the IFD1");
    QTest::newRow("GPS IFD holding 0x9003") << jpg << QStringLiteral("gps-date") << QStringLiteral("GPS IFD");
    QTest::newRow("user comment in IFD0 and EXIF IFD")
        << jpg << QStringLiteral("user-comment-ifd0") << QStringLiteral("tag 0x9286 in the IFD0");
    QTest::newRow("interoperability link back to IFD0")
        << jpg << QStringLiteral("interop-loop") << QStringLiteral("links back");
    QTest::newRow("third IFD in an EXIF block")
        << jpg << QStringLiteral("third-ifd") << QStringLiteral("third IFD");
    const QString png = QStringLiteral("made.png");
    QTest::newRow("PNG eXIf and raw EXIF profile")
        << png << QStringLiteral("png-exif-and-raw-profile") << QStringLiteral("raw profile");
    QTest::newRow("PNG two XMP chunks")
        << png << QStringLiteral("png-two-xmp") << QStringLiteral("two chunks");
    QTest::newRow("PNG GPS IFD holding 0x9003")
        << png << QStringLiteral("gps-date") << QStringLiteral("GPS IFD");
    QTest::newRow("TIFF last IFD with its own EXIF IFD") << QStringLiteral(
        "made.tif") << QStringLiteral("tiff-late-exif") << QStringLiteral("EXIF IFD linked from the IFD1");
    QTest::newRow("HEIC keys and values in the meta box")
        << QStringLiteral("lychee/classic-car.heic") << QStringLiteral("heif-keys-box")
        << QStringLiteral("'keys'");
}

void TestNativeStillVariants::unmodelled_structures_defer()
{
    QFETCH(QString, base);
    QFETCH(QString, edit);
    QFETCH(QString, reason);
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u'\\', u'_'));
    QVERIFY(QDir().mkpath(folder));
    QByteArray bytes;
    if (base.startsWith(QLatin1String("made."))) {
        if (!m_made.contains(base))
            m_made.insert(base, made_still(m_dir.path(), base));
        bytes = m_made.value(base);
    } else {
        const QString copy = copy_corpus_file(base, QDir(folder).filePath(QFileInfo(base).fileName()));
        if (copy.isEmpty())
            QSKIP("the shared camera corpus is not there");
        bytes = read_all(copy);
    }
    // Without the edit the still is read natively, so the deferral below is the edit's.
    if (!base.endsWith(QLatin1String(".heic")))
        QVERIFY2(native_still_reader::read_bytes(bytes).facts,
            qPrintable(native_still_reader::read_bytes(bytes).deferral));
    std::mt19937 rng(45);
    QVERIFY(apply_edit(edit, bytes, rng));
    const NativeStillRead read = native_still_reader::read_bytes(bytes);
    QVERIFY2(!read.facts, qPrintable(read_text(read)));
    QVERIFY2(read.deferral.contains(reason), qPrintable(read.deferral));
}

void TestNativeStillVariants::variants_agree_or_defer()
{
    // Seeded variants of corpus and made stills; VELLAMORINE_VARIANTS and VELLAMORINE_VARIANT_SEED
    // choose more of them or others (the bench runs thousands).
    const QString corpus = corpus_dir();
    if (corpus.isEmpty())
        QSKIP("the shared camera corpus is not there");
    const int count = env_number("VELLAMORINE_VARIANTS", 300);
    const quint32 seed = quint32(env_number("VELLAMORINE_VARIANT_SEED", 45));
    QStringList bases;
    for (const QString &base : known_bases()) {
        if (base.startsWith(QLatin1String("made.")) || QFileInfo::exists(QDir(corpus).filePath(base)))
            bases.append(base);
    }
    const QString folder = m_dir.filePath(QStringLiteral("variants"));
    QVERIFY(QDir().mkpath(folder));
    QHash<QString, QByteArray> base_bytes;
    for (const QString &base : std::as_const(bases)) {
        const QString target = QDir(folder).filePath(QStringLiteral("base_") + QFileInfo(base).fileName());
        const QString file = base.startsWith(QLatin1String("made.")) ? make_image(target, QSize(48, 16))
                                                                     : copy_corpus_file(base, target);
        base_bytes.insert(base, read_all(file));
    }

    const QList<Recipe> list = recipes(seed, count, bases);
    QStringList files;
    QList<TagStamp> stamps;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString file = QDir(folder).filePath(QStringLiteral("v%1.%2")
                                                       .arg(i, 4, 10, QLatin1Char('0'))
                                                       .arg(QFileInfo(list.at(i).base).suffix()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(base_bytes.value(list.at(i).base));
        out.close();
        files.append(file);
        if (!list.at(i).assignments.isEmpty())
            stamps.append({ file, list.at(i).assignments });
    }
    // Some writes do not fit some formats: ExifTool leaves those files as they were.
    stamp_tags(stamps);
    std::mt19937 rng(seed);
    QStringList applied(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        QByteArray bytes = read_all(files.at(i));
        for (const QString &edit : list.at(i).edits) {
            if (apply_edit(edit, bytes, rng))
                applied[i] += edit + u' ';
        }
        QFile out(files.at(i));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    const QList<NativeStillRead> reads = native_still_reader::read_files(files);
    const QHash<QString, std::optional<FileInfo>> expected = exiftool_records(files);
    QStringList mismatches;
    int answered = 0;
    QMap<QString, int> deferrals;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const NativeStillRead &read = reads.at(i);
        if (!read.facts) {
            ++deferrals[read.deferral.section(u':', 0, 0).left(60)];
            continue;
        }
        const std::optional<FileInfo> native = record_from_facts(files.at(i), *read.facts);
        ++answered;
        const QString want = record_text(expected.value(files.at(i)));
        const QString got = record_text(native);
        if (want != got)
            mismatches.append(
                QStringLiteral("%1 (%2; edits applied: %3): native %4, ExifTool %5")
                    .arg(QFileInfo(files.at(i)).fileName(), list.at(i).text(), applied.at(i), got, want));
    }
    QStringList reasons;
    for (auto reason = deferrals.cbegin(); reason != deferrals.cend(); ++reason)
        reasons.append(QStringLiteral("  %1 × %2").arg(reason.value()).arg(reason.key()));
    qInfo("seed %u: %d of %lld variants answered natively; deferred:\n%s", seed, answered,
        qlonglong(files.size()), qPrintable(reasons.join(u'\n')));
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
    // The comparison means something only when the reader still answers for many variants.
    QVERIFY(answered >= files.size() / 5);
}

void TestNativeStillVariants::absurd_counts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 65,535 items × 65,535 extents of no width: 393 KB that once held the reader for over a minute.
    QTest::newRow("HEIF item locations of empty extents") << heif_with_empty_extents(65535, 65535);
    // An IFD that claims 65,535 entries in a block of a few bytes.
    QByteArray tiff = build_tiff({ { { ascii_entry(0x010f, "Canon") } } });
    tiff[8] = char(0xff);
    tiff[9] = char(0xff);
    QByteArray jpeg("\xff\xd8", 2);
    QByteArray app1("\xff\xe1\0\0", 4);
    app1 += QByteArray("Exif\0\0", 6) + tiff;
    app1[2] = char((app1.size() - 2) >> 8);
    app1[3] = char((app1.size() - 2) & 0xff);
    QTest::newRow("IFD entry count beyond its block") << jpeg + app1 + QByteArray("\xff\xda\0\2\xff\xd9", 6);
}

void TestNativeStillVariants::absurd_counts()
{
    // Answered or deferred at once; a count the file cannot hold is never walked.
    QFETCH(QByteArray, bytes);
    const NativeStillRead read = native_still_reader::read_bytes(bytes);
    QVERIFY(read.facts || !read.deferral.isEmpty());
}

void TestNativeStillVariants::stop_is_seen_while_a_file_is_read()
{
    // The first file's read waits until the stop has been asked for: the stop test must be asked
    // while a file is being read, not only between files (the caller's thread polls it).
    const QString folder = m_dir.filePath(QStringLiteral("stop"));
    QVERIFY(QDir().mkpath(folder));
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files.append(make_image(QDir(folder).filePath(QStringLiteral("s%1.jpg").arg(i)), QSize(8, 8)));
    QSemaphore asked;
    std::atomic<bool> reading { false };
    std::atomic<bool> released { true };
    const auto cancel = [&] {
        if (reading)
            asked.release();
        return reading.load();
    };
    const auto before_read = [&](qsizetype index) {
        if (index != 0)
            return;
        reading = true;
        released = asked.tryAcquire(1, 30000);
    };
    const QList<NativeStillRead> reads = native_still_reader::read_files(files, cancel, 1, before_read);
    QVERIFY2(released, "the stop was not asked while a file was read");
    QCOMPARE(reads.size(), files.size());
    for (qsizetype i = 1; i < reads.size(); ++i) {
        QVERIFY(!reads.at(i).facts);
        QCOMPARE(reads.at(i).deferral, QStringLiteral("stopped"));
    }
}

void TestNativeStillVariants::same_rows_in_any_order_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("order"); // 0 sorted, 1 reversed, 2 shuffled, 3 XMP files side by side
    QTest::newRow("one thread, reversed") << 1 << 1;
    QTest::newRow("two threads, shuffled") << 2 << 2;
    QTest::newRow("four threads, XMP files side by side") << 4 << 3;
    QTest::newRow("eight threads, shuffled") << 8 << 2;
}

void TestNativeStillVariants::same_rows_in_any_order()
{
    // Every still of the corpus, read alone (one thread, in order) and then together with others
    // in another order: each file gets the same answer (the old `xap` prefix of jolla.jpg once
    // changed how no_exif.jpg was read on another thread).
    QFETCH(int, threads);
    QFETCH(int, order);
    const QString corpus = corpus_dir();
    if (corpus.isEmpty())
        QSKIP("the shared camera corpus is not there");
    QStringList stills;
    QDirIterator walk(corpus, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (native_still_reader::tries(path))
            stills.append(path);
    }
    stills.sort();
    QVERIFY(!stills.isEmpty());
    QHash<QString, QString> alone;
    for (const QString &still : std::as_const(stills))
        alone.insert(still, read_text(native_still_reader::read_file(still)));

    QStringList together = stills;
    if (order == 1) {
        std::reverse(together.begin(), together.end());
    } else if (order == 2) {
        std::mt19937 rng(quint32(threads) * 7919u);
        std::shuffle(together.begin(), together.end(), rng);
    } else if (order == 3) {
        // Files with XMP packets many times over, so that they are read at the same moment.
        QStringList with_xmp;
        for (const QString &still : std::as_const(stills)) {
            if (read_all(still).contains("http://ns.adobe.com/xap/1.0/"))
                with_xmp.append(still);
        }
        together.clear();
        for (int round = 0; round < 8; ++round)
            together += with_xmp;
    }
    const QList<NativeStillRead> reads = native_still_reader::read_files(together, {}, threads);
    QStringList differences;
    for (qsizetype i = 0; i < together.size(); ++i) {
        const QString now = read_text(reads.at(i));
        if (now != alone.value(together.at(i)))
            differences.append(
                QStringLiteral("%1: alone %2, together %3")
                    .arg(QDir(corpus).relativeFilePath(together.at(i)), alone.value(together.at(i)), now));
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestNativeStillVariants)
#include "test_native_still_variants.moc"
