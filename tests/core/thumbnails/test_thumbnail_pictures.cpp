// Pictures made from the files themselves (embedded previews, libheif, Qt's readers, a video's
// frame), upright, and the service that makes them off the caller's thread.
#include "thumbnails/thumbnail_maker.h"
#include "thumbnails/thumbnail_service.h"

#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The four colours lie far apart: any two differ by at least 170 in some channel. near() allows
// less than 40 per channel, so no pixel can pass for two of them. Keep that gap when changing a
// colour or the tolerance.
const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 30);
const QColor kBlue(30, 30, 220);
const QColor kYellow(230, 220, 30);

// A picture in four coloured quarters: red, green above; blue, yellow below.
QImage quarters(QSize size)
{
    // A new QImage holds uninitialised pixels, so the loops must set every one. With an odd width
    // or height the halves round down and the right or bottom quarter gets the extra line.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const bool top = y < size.height() / 2;
        for (int x = 0; x < size.width(); ++x) {
            const bool left = x < size.width() / 2;
            image.setPixel(x, y, (top ? (left ? kRed : kGreen) : (left ? kBlue : kYellow)).rgb());
        }
    }
    return image;
}

// Exact equality would fail, because JPEG compression and scaling shift the values a little. Each
// channel may be off by up to 39.
bool near(QRgb pixel, const QColor &colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 40 && qAbs(qGreen(pixel) - colour.green()) < 40
        && qAbs(qBlue(pixel) - colour.blue()) < 40;
}

// The colours at the centres of the four quarters: top left, top right, bottom left, bottom right.
QList<QRgb> quarter_colours(const QImage &image)
{
    // Sampling at the centres keeps clear of the borders between quarters, where scaling blends
    // the colours. For 256 x 128 the points are x 64 and 192, y 32 and 96. The image must not be
    // null, so callers check that first.
    const int x1 = image.width() / 4;
    const int x2 = image.width() * 3 / 4;
    const int y1 = image.height() / 4;
    const int y2 = image.height() * 3 / 4;
    return { image.pixel(x1, y1), image.pixel(x2, y1), image.pixel(x1, y2), image.pixel(x2, y2) };
}

// Lets a failed comparison print a readable word instead of a number, and lets the data rows name
// a source as text.
QString source_name(ThumbnailSource source)
{
    switch (source) {
    case ThumbnailSource::None:
        return QStringLiteral("none");
    case ThumbnailSource::Cache:
        return QStringLiteral("cache");
    case ThumbnailSource::FailureEntry:
        return QStringLiteral("failure entry");
    case ThumbnailSource::Preview:
        return QStringLiteral("preview");
    case ThumbnailSource::Heif:
        return QStringLiteral("heif");
    case ThumbnailSource::ImageReader:
        return QStringLiteral("reader");
    case ThumbnailSource::Video:
        return QStringLiteral("video");
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new enumerator is left out.
    return QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// isn't a test itself: it supplies the rows for the slot of the same name without the suffix,
// which then runs once per row.
class TestThumbnailPictures : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so what isolate_home() sets up is in place
    // for all of them.
    void initTestCase() { isolate_home(); }
    void orientation_data();
    void orientation();
    void camera_files_data();
    void camera_files();
    void service_answers_later_on_its_own_thread();
    void service_cancels();
    void service_reports_an_unwritable_cache_once();
    void service_follows_renames();
    void service_destroyed_with_work_pending();
};

// Makes twelve rows: all eight orientations through the EXIF thumbnail, and the four unmirrored
// ones again through the picture itself.
void TestThumbnailPictures::orientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("preview"); // made from the EXIF thumbnail rather than the picture itself
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<QList<QColor>>("seen"); // top left, top right, bottom left, bottom right

    // How a viewer shows a picture stored as red, green / blue, yellow.
    const QList<std::tuple<int, bool, QList<QColor>>> rules {
        { 1, false, { kRed, kGreen, kBlue, kYellow } },
        { 2, false, { kGreen, kRed, kYellow, kBlue } }, // mirrored left to right
        { 3, false, { kYellow, kBlue, kGreen, kRed } }, // turned half round
        { 4, false, { kBlue, kYellow, kRed, kGreen } }, // mirrored top to bottom
        { 5, true, { kRed, kBlue, kGreen, kYellow } }, // transposed
        { 6, true, { kBlue, kRed, kYellow, kGreen } }, // turned a quarter clockwise
        { 7, true, { kYellow, kGreen, kBlue, kRed } }, // transversed
        { 8, true, { kGreen, kYellow, kRed, kBlue } }, // turned a quarter anticlockwise
    };
    // Orientations 5 to 8 swap width and height, which is what the portrait flag records.
    for (const auto &[orientation, portrait, seen] : rules) {
        QTest::addRow("orientation %d, EXIF thumbnail", orientation)
            << orientation << true << portrait << seen;
        if (orientation == 1 || orientation == 3 || orientation == 6 || orientation == 8)
            QTest::addRow("orientation %d, the picture", orientation)
                << orientation << false << portrait << seen;
    }
}

// Stores the same unturned picture for every row and changes only the orientation tag, so any turn
// seen in the result comes from make_thumbnail() obeying the tag.
void TestThumbnailPictures::orientation()
{
    QFETCH(int, orientation);
    QFETCH(bool, preview);
    QFETCH(bool, portrait);
    QFETCH(QList<QColor>, seen);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(quarters(QSize(640, 320)).save(photo, "JPEG", 95));
    // This is ExifTool's syntax: the # makes it take the raw number, such as 6, rather than the
    // descriptive text for it.
    QStringList assignments { QStringLiteral("-Orientation#=%1").arg(orientation) };
    if (preview) {
        const QString thumbnail = dir.filePath(QStringLiteral("thumbnail.jpg"));
        // The thumbnail has the same quarters and the same 2:1 shape as the photo, so one list of
        // expected colours serves both ways of making the picture. In ExifTool's syntax, <= reads
        // the tag's value from the named file.
        QVERIFY(quarters(QSize(160, 80)).save(thumbnail, "JPEG", 95));
        assignments.append(QStringLiteral("-ThumbnailImage<=") + thumbnail);
    }
    QString error;
    QVERIFY2(stamp_tags({ TagStamp { photo, assignments } }, &error), qPrintable(error));

    // The EXIF thumbnail (160 x 80) serves the normal size; the large one needs the picture.
    const ThumbnailSize size = preview ? ThumbnailSize::Normal : ThumbnailSize::Large;
    // The cache directory is inside this row's own temporary directory, so it starts empty and the
    // picture has to be made rather than found.
    const ThumbnailOutcome outcome
        = make_thumbnail(photo, size, ThumbnailCache(dir.filePath(QStringLiteral("thumbnails"))));
    QVERIFY2(!outcome.image.isNull(), qPrintable(outcome.reason()));
    // Size and colours would be the same from either source, so only this check shows that the
    // intended one was used.
    QCOMPARE(source_name(outcome.source),
        source_name(preview ? ThumbnailSource::Preview : ThumbnailSource::ImageReader));
    // The longer side fills the thumbnail's square and the 2:1 shape is kept. With orientation 6
    // at the normal size, 128, the stored 160 x 80 thumbnail must come out as 64 x 128.
    const int side = thumbnail_pixels(size);
    QCOMPARE(outcome.image.size(), portrait ? QSize(side / 2, side) : QSize(side, side / 2));
    // Size alone can't tell orientation 1 from 3, or 6 from 8; the places of the colours can.
    const QList<QRgb> colours = quarter_colours(outcome.image);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(colours.at(i), seen.at(i)), qPrintable(QStringLiteral("quarter %1").arg(i)));
}

// Sizes and failures travel as ints, and the source as the text source_name() gives, so the
// expected strings must match that function's words exactly.
void TestThumbnailPictures::camera_files_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QSize>("picture"); // empty: no picture
    QTest::addColumn<int>("failure");

    const int normal = int(ThumbnailSize::Normal);
    const int large = int(ThumbnailSize::Large);
    const int none = int(ThumbnailFailure::None);
    QTest::newRow("JPEG, upright by EXIF, its preview")
        << QStringLiteral("metadata-extractor-images/Samsung GT-I9000 (Galaxy S).jpg") << normal
        << QStringLiteral("preview") << QSize(96, 128) << none;
    QTest::newRow("JPEG, upright by EXIF, no preview")
        << QStringLiteral("metadata-extractor-images/Blackberry Z10.jpg") << large << QStringLiteral("reader")
        << QSize(144, 256) << none;
    QTest::newRow("raw file, its preview") << QStringLiteral("exiftool-raw/FujiFilm.raf") << normal
                                           << QStringLiteral("preview") << QSize(128, 96) << none;
    QTest::newRow("PNG") << QStringLiteral("lychee/png.png") << large << QStringLiteral("reader")
                         << QSize(256, 192) << none;
    QTest::newRow("TIFF") << QStringLiteral("lychee/tiff.tif") << large << QStringLiteral("reader")
                          << QSize(256, 192) << none;
    QTest::newRow("HEIC") << QStringLiteral("exifr/heic-single.heic") << large << QStringLiteral("heif")
                          << QSize(256, 170) << none;
    QTest::newRow("HEIC turned by the file") << QStringLiteral("metadata-extractor-images/Issue 487.heic")
                                             << large << QStringLiteral("heif") << QSize(192, 256) << none;
    QTest::newRow("HEIF") << QStringLiteral("exif-samples/HMD_Nokia_8.3_5G_hdr.heif") << normal
                          << QStringLiteral("heif") << QSize(128, 96) << none;
    QTest::newRow("video") << QStringLiteral("lychee/train.mov") << large << QStringLiteral("video")
                           << QSize(256, 192) << none;
    QTest::newRow("video turned by its rotation")
        << QStringLiteral("nom-exif/meta.mp4") << large << QStringLiteral("video") << QSize(144, 256) << none;
    // The last three rows expect no picture, each with a different failure, so the kinds of
    // failure are told apart and not merely noticed.
    QTest::newRow("raw file whose pictures were stripped")
        << QStringLiteral("exiftool-raw/Nikon.nef") << normal << QStringLiteral("none") << QSize()
        << int(ThumbnailFailure::Damaged);
    QTest::newRow("XMP sidecar") << QStringLiteral("exiftool-raw/XMP.xmp") << normal << QStringLiteral("none")
                                 << QSize() << int(ThumbnailFailure::Unsupported);
    QTest::newRow("video without frames")
        << QStringLiteral("exiftool/QuickTime.mov") << normal << QStringLiteral("none") << QSize()
        << int(ThumbnailFailure::NoVideoFrame);
}

void TestThumbnailPictures::camera_files()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(QString, source);
    QFETCH(QSize, picture);
    QFETCH(int, failure);
    QTemporaryDir dir;
    // Works on a copy in the temporary directory under the original file name, so the extension is
    // kept and the corpus file isn't the one handed to the code under test.
    const QString path = copy_corpus_file(file, dir.filePath(QFileInfo(file).fileName()));
    // Skips only the current row; the other rows still run.
    if (path.isEmpty())
        QSKIP("the camera files are not there");
    const ThumbnailOutcome outcome = make_thumbnail(
        path, ThumbnailSize(size), ThumbnailCache(dir.filePath(QStringLiteral("thumbnails"))));
    QCOMPARE(source_name(outcome.source), source);
    QCOMPARE(int(outcome.failure), failure);
    // QSize() is invalid, which marks the rows without a picture. The two branches hold the rule
    // that an outcome has either an image and no reason, or a reason and no image.
    if (picture.isValid()) {
        QCOMPARE(outcome.image.size(), picture);
        QVERIFY(outcome.reason().isEmpty());
    } else {
        QVERIFY(outcome.image.isNull());
        QVERIFY(!outcome.reason().isEmpty());
    }
}

void TestThumbnailPictures::service_answers_later_on_its_own_thread()
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(quarters(QSize(640, 320)).save(photo));
    // Has a picture's extension but text for content, so the failure must come from reading the
    // file.
    const QString broken = write_file(dir.filePath(QStringLiteral("broken.jpg")), "not a picture");
    ThumbnailService service(ThumbnailCache(dir.filePath(QStringLiteral("thumbnails"))), 2);
    // The spies must exist before the first request, since a spy records only signals emitted
    // after it was made.
    QSignalSpy answers(&service, &ThumbnailService::thumbnail_ready);
    QSignalSpy idle(&service, &ThumbnailService::idle);
    QList<QThread *> threads;
    connect(&service, &ThumbnailService::thumbnail_ready, this,
        [&threads] { threads.append(QThread::currentThread()); });

    service.request(photo, ThumbnailSize::Large);
    service.request(broken, ThumbnailSize::Normal);
    service.request(photo, ThumbnailSize::Large); // asked for twice, answered once
    // The event loop hasn't run since the requests. An answer given from inside request() would
    // already be counted here, so this shows that none is. Three requests leave two unanswered
    // because the repeated path and size count once.
    QCOMPARE(answers.size(), 0);
    QCOMPARE(service.unanswered(), 2);
    // wait() runs the event loop until the next idle signal and returns false after 20 seconds
    // without one.
    QVERIFY(idle.wait(20000));
    QCOMPARE(answers.size(), 2);
    QCOMPARE(threads, QList<QThread *>(2, QThread::currentThread()));
    QCOMPARE(service.unanswered(), 0);
    // The two answers may come in either order, so each is recognised by its path. The signal's
    // arguments are path, size, image and reason.
    for (const QList<QVariant> &answer : answers) {
        const QString path = answer.at(0).toString();
        const QImage image = answer.at(2).value<QImage>();
        const QString reason = answer.at(3).toString();
        if (path == photo) {
            QCOMPARE(answer.at(1).value<ThumbnailSize>(), ThumbnailSize::Large);
            QCOMPARE(image.size(), QSize(256, 128));
            QVERIFY(reason.isEmpty());
        } else {
            QCOMPARE(path, broken);
            QVERIFY(image.isNull());
            QVERIFY(!reason.isEmpty());
        }
    }
}

void TestThumbnailPictures::service_cancels()
{
    QTemporaryDir dir;
    QStringList photos;
    // The first three photos serve the first half and the last three the second, so the second
    // half asks for nothing already answered.
    for (int i = 0; i < 6; ++i) {
        photos.append(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)));
        QVERIFY(quarters(QSize(1600, 800)).save(photos.last()));
    }
    ThumbnailService service(ThumbnailCache(dir.filePath(QStringLiteral("thumbnails"))), 1);
    QSignalSpy answers(&service, &ThumbnailService::thumbnail_ready);
    QSignalSpy idle(&service, &ThumbnailService::idle);

    // One path dropped: the others are answered, in the order asked.
    for (const QString &photo : std::as_const(photos).first(3))
        service.request(photo, ThumbnailSize::Normal);
    // Cancelled before the event loop runs again. Of photos 0, 1 and 2, only 0 and 2 may then be
    // answered.
    service.cancel(photos.at(1));
    QVERIFY(idle.wait(20000));
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers.at(0).at(0).toString(), photos.at(0));
    QCOMPARE(answers.at(1).at(0).toString(), photos.at(2));

    // Everything dropped, the one being made too: no answer comes.
    answers.clear();
    // The idle signal of the first half must be forgotten too, or the isEmpty() check below would
    // skip the wait.
    idle.clear();
    for (const QString &photo : std::as_const(photos).sliced(3))
        service.request(photo, ThumbnailSize::Large);
    service.cancel_all();
    // wait() notices only signals still to come. If cancel_all() has already led to idle, waiting
    // for another would run into the timeout.
    if (idle.isEmpty())
        QVERIFY(idle.wait(20000));
    QCOMPARE(service.unanswered(), 0);
    // Gives the event loop time to deliver an answer that was already on its way, which would
    // otherwise go unseen.
    QTest::qWait(50);
    QCOMPARE(answers.size(), 0);
}

void TestThumbnailPictures::service_reports_an_unwritable_cache_once()
{
    QTemporaryDir dir;
    // The cache's parent path is an ordinary file, so no directory can be created below it. Unlike
    // removed permissions, this also stops a privileged user.
    const QString blocker = write_file(dir.filePath(QStringLiteral("cache")), "in the way");
    ThumbnailService service(ThumbnailCache(blocker + QStringLiteral("/thumbnails")), 2);
    QSignalSpy answers(&service, &ThumbnailService::thumbnail_ready);
    QSignalSpy unwritable(&service, &ThumbnailService::cache_not_written);
    QSignalSpy idle(&service, &ThumbnailService::idle);
    for (int i = 0; i < 3; ++i) {
        const QString photo = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        QVERIFY(quarters(QSize(64, 32)).save(photo));
        service.request(photo, ThumbnailSize::Normal);
    }
    QVERIFY(idle.wait(20000));
    QCOMPARE(answers.size(), 3);
    // Failing to store a thumbnail must not cost the caller the picture.
    for (const QList<QVariant> &answer : answers)
        QVERIFY(!answer.at(2).value<QImage>().isNull());
    // Three photos fail to be stored, yet the signal comes once, with a text that isn't empty.
    QCOMPARE(unwritable.size(), 1);
    QVERIFY(!unwritable.at(0).at(0).toString().isEmpty());
}

void TestThumbnailPictures::service_follows_renames()
{
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("before.jpg"));
    const QString after = dir.filePath(QStringLiteral("after.jpg"));
    QVERIFY(quarters(QSize(640, 320)).save(before));
    const ThumbnailCache cache(dir.filePath(QStringLiteral("thumbnails")));
    // Puts an entry for the old path into the cache, so that there is something to move.
    QVERIFY(!make_thumbnail(before, ThumbnailSize::Normal, cache).image.isNull());
    // The file is renamed on disk first; the service is told of the move afterwards.
    QVERIFY(QFile::rename(before, after));

    ThumbnailService service(cache, 1);
    QSignalSpy followed(&service, &ThumbnailService::renames_followed);
    service.follow_renames({ PathMove { before, after } });
    QVERIFY(followed.wait(20000));
    const auto report = followed.at(0).at(0).value<ThumbnailMoveReport>();
    // Only the normal size was made, so exactly one entry moves.
    QCOMPARE(report.moved, 1);
    QCOMPARE(report.failed, 0);
    // Cache as the source proves that the moved entry is accepted for the new path. A picture made
    // afresh would name another source.
    QCOMPARE(make_thumbnail(after, ThumbnailSize::Normal, cache).source, ThumbnailSource::Cache);
}

void TestThumbnailPictures::service_destroyed_with_work_pending()
{
    QTemporaryDir dir;
    const QString video
        = copy_corpus_file(QStringLiteral("lychee/train.mov"), dir.filePath(QStringLiteral("train.mov")));
    if (video.isEmpty())
        QSKIP("the camera files are not there");
    // Held by pointer so the test can destroy the service at a chosen moment, while the spy lives
    // on to count answers.
    auto service
        = std::make_unique<ThumbnailService>(ThumbnailCache(dir.filePath(QStringLiteral("thumbnails"))), 1);
    QSignalSpy answers(service.get(), &ThumbnailService::thumbnail_ready);
    for (const ThumbnailSize size : kThumbnailSizes)
        service->request(video, size);
    service.reset(); // waits for the frame being made, drops the rest
    // Delivers whatever is still queued for this thread, so that an answer left behind by the
    // destroyed service would be counted below.
    QCoreApplication::processEvents();
    QCOMPARE(answers.size(), 0);
}

// Runs the tests under a QCoreApplication, so no display is needed, while the event loop the spies
// wait on is still there. The include after it brings in the meta-object code, needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestThumbnailPictures)
#include "test_thumbnail_pictures.moc"
