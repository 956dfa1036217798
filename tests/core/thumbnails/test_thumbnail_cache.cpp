// The shared thumbnail cache as file managers read it: names from the MD5 of the file's URI, the
// PNG text keys that make a thumbnail valid, failure entries, private files and folders, and
// thumbnails that follow renames.
#include "thumbnails/thumbnail_maker.h"
#include "thumbnails/thumbnail_moves.h"
#include "thumbnails/thumbnail_paths.h"

#include "media_fixtures.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

namespace {

// The URI as RFC 3986 percent-encoding gives it, keeping what GLib keeps in a path.
QString expected_name(const QString &path)
{
    // Worked out with Qt's encoder, so that the tests do not take the answer from thumbnail_uri()
    // itself. Letters, digits and -._~ are kept by default; the second argument adds the slash and
    // the other characters to keep. The semicolon is not among them, so it becomes %3B.
    const QByteArray uri = "file://" + QUrl::toPercentEncoding(path, "/!$&'()*+,:=@");
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

// One flat colour per picture lets a test tell later which file a thumbnail came from. Missing
// parent folders are made first. qFatal() stops the run on failure, because QVERIFY cannot be used
// in a function that returns a value.
QString write_picture(const QString &path, const QColor &colour, QSize size = QSize(300, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return QFileInfo(path).absoluteFilePath();
}

// Every file below a folder, relative to it, sorted.
QStringList files_below(const QString &folder)
{
    // Hidden files are included, so a leftover temporary file shows up in the comparisons even if
    // its name starts with a dot. Empty folders are not listed, and a folder that does not exist
    // gives an empty list.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

int mode_of(const QString &path)
{
    // The name stat is both a struct and a function, so the word struct is needed here. The mask
    // 07777 drops the file type bits and keeps the permissions; -1 for a failed call equals no
    // mode, so a missing file fails the comparison.
    struct stat info {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

qint64 mtime_of(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

void set_mtime(const QString &path, qint64 seconds)
{
    // setFileTime() needs an open file. ReadWrite does not cut the content, so the size and bytes
    // stay as they were and only the time changes.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds), QFileDevice::FileModificationTime));
}

QRgb centre_of(const QImage &image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Scaling and re-encoding may shift a channel a little, so a difference of up to 23 passes. The
// colours the tests paint with are much further apart: two of them differ by 255 in at least one
// channel.
bool near(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) < 24 && qAbs(qGreen(a) - b.green()) < 24 && qAbs(qBlue(a) - b.blue()) < 24;
}

} // namespace

// Tests that write thumbnails give ThumbnailCache a root inside a temporary folder of their own,
// so one test's thumbnails cannot answer another's request. What make_thumbnail() did shows in the
// outcome's source, failure and cache_error, and in the files below the root; the tests compare
// both.
class TestThumbnailCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names_data();
    void names();
    void cache_root_follows_the_environment();
    void made_thumbnail_is_read_back();
    void source_text_stays_out();
    void validity_data();
    void validity();
    void failures_data();
    void failures();
    void nothing_written_inside_the_cache();
    void unwritable_cache_is_reported();
    void moves_follow_renames_data();
    void moves_follow_renames();
    void a_move_that_fails_is_counted_and_the_rest_go_on();

private:
    QString m_home;
};

void TestThumbnailCache::initTestCase()
{
    m_home = isolate_home();
}

void TestThumbnailCache::names_data()
{
    // The MD5 values are written out and not computed, so a change in encoding that alters the
    // names is caught even if expected_name() changes along with it.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QString>("md5");

    // The example the thumbnail rules give.
    QTest::newRow("plain") << QStringLiteral("/home/jens/photos/me.png")
                           << QByteArray("file:///home/jens/photos/me.png")
                           << QStringLiteral("c6ee772d9e49320e97ec29a7eb5b1697");
    QTest::newRow("spaces") << QStringLiteral("/photos/Summer 2023/IMG 0001.JPG")
                            << QByteArray("file:///photos/Summer%202023/IMG%200001.JPG")
                            << QStringLiteral("11690a7458a5c1bdae57d2bd6cda4cfe");
    // Each byte of the UTF-8 form is encoded on its own: ü is C3 BC and gives %C3%BC.
    QTest::newRow("non-ASCII, as UTF-8 bytes")
        << QStringLiteral("/photos/Zürich/北京 1.jpg")
        << QByteArray("file:///photos/Z%C3%BCrich/%E5%8C%97%E4%BA%AC%201.jpg")
        << QStringLiteral("ee68dec1005923abfcc7b16aa438126d");
    // A bare # or ? would end the path part of a URI, and a bare % would read as the start of an
    // escape, so all three are encoded.
    QTest::newRow("percent, hash and question mark")
        << QStringLiteral("/photos/100%/a#b?c.jpg") << QByteArray("file:///photos/100%25/a%23b%3Fc.jpg")
        << QStringLiteral("3816d1a8edb489324e8ed2caf608ef97");
    QTest::newRow("sub-delimiters kept") << QStringLiteral("/photos/kept !$&'()*+,-.:=@_~/x.jpg")
                                         << QByteArray("file:///photos/kept%20!$&'()*+,-.:=@_~/x.jpg")
                                         << QStringLiteral("e023f8ecd911c08caefff64adacfdc39");
    QTest::newRow("brackets, semicolon, quotes, backslash")
        << QStringLiteral("/photos/[x];{y}^`|\"<>\\.jpg")
        << QByteArray("file:///photos/%5Bx%5D%3B%7By%7D%5E%60%7C%22%3C%3E%5C.jpg")
        << QStringLiteral("fb0ac8ea796873e8a19cea4e6f33e2c1");
    // Must give the same MD5 as the plain row: without the cleaning, one file reached by two
    // spellings would have two thumbnails.
    QTest::newRow("dot segments cleaned") << QStringLiteral("/home/jens/./trip/../photos/me.png")
                                          << QByteArray("file:///home/jens/photos/me.png")
                                          << QStringLiteral("c6ee772d9e49320e97ec29a7eb5b1697");
}

void TestThumbnailCache::names()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, uri);
    QFETCH(QString, md5);
    QCOMPARE(thumbnail_uri(path), uri);
    QCOMPARE(thumbnail_hash(uri), md5);
    const ThumbnailCache cache(QStringLiteral("/cache/thumbnails"));
    QCOMPARE(cache.thumbnail_path(uri, ThumbnailSize::Normal),
        QStringLiteral("/cache/thumbnails/normal/%1.png").arg(md5));
    QCOMPARE(cache.thumbnail_path(uri, ThumbnailSize::Large),
        QStringLiteral("/cache/thumbnails/large/%1.png").arg(md5));
    QCOMPARE(cache.thumbnail_path(uri, ThumbnailSize::XLarge),
        QStringLiteral("/cache/thumbnails/x-large/%1.png").arg(md5));
    // A failure entry has the same MD5 name as a thumbnail, so it needs a folder apart from those
    // of the three sizes.
    QCOMPARE(
        cache.failure_path(uri), QStringLiteral("/cache/thumbnails/fail/vellamorine-1.0/%1.png").arg(md5));
}

void TestThumbnailCache::cache_root_follows_the_environment()
{
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    // The variable belongs to the whole process, so the guard puts it back even when a failed
    // check leaves the slot early.
    const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", saved); });
    qputenv("XDG_CACHE_HOME", "/somewhere/cache");
    QCOMPARE(default_thumbnail_root(), QStringLiteral("/somewhere/cache/thumbnails"));
    // An empty value and a relative path both count as not set, and the root falls back to .cache
    // in the home folder.
    for (const QByteArray &unusable : { QByteArray(), QByteArray("relative/cache") }) {
        qputenv("XDG_CACHE_HOME", unusable);
        QCOMPARE(default_thumbnail_root(), QDir::homePath() + QStringLiteral("/.cache/thumbnails"));
    }
}

void TestThumbnailCache::made_thumbnail_is_read_back()
{
    QTemporaryDir dir;
    // The space, the ü and the # all need encoding, so a wrongly built URI shows up as a wrong
    // file name further down.
    const QString photo = copy_corpus_file(
        QStringLiteral("lychee/mongolia.jpeg"), dir.filePath(QStringLiteral("Fotos Zürich/Tag 1 #2.jpeg")));
    if (photo.isEmpty())
        QSKIP("the camera files are not there");
    const QString root = dir.filePath(QStringLiteral("cache/thumbnails"));
    const ThumbnailCache cache(root);

    const ThumbnailOutcome made = make_thumbnail(photo, ThumbnailSize::Large, cache);
    QVERIFY2(!made.image.isNull(), qPrintable(made.reason()));
    QVERIFY(made.cache_error.isEmpty());
    // 1280 x 850, from its embedded 570 x 375 preview.
    QCOMPARE(made.source, ThumbnailSource::Preview);
    QCOMPARE(made.image.width(), 256);
    // 256 wide makes 256 * 850 / 1280 = 170 high by the photo, but 256 * 375 / 570 = 168.4 by the
    // preview, so two pixels either way are allowed.
    QVERIFY(qAbs(made.image.height() - 170) <= 2);

    const QString written = root + QStringLiteral("/large/") + expected_name(photo);
    // One file and no more: no temporary file is left behind and no other size was made along the
    // way.
    QCOMPARE(files_below(root), QStringList { QStringLiteral("large/") + expected_name(photo) });
    QCOMPARE(mode_of(written), 0600);
    QCOMPARE(mode_of(root), 0700);
    QCOMPARE(mode_of(root + QStringLiteral("/large")), 0700);
    // Read as another program reads it: Qt's own PNG reader.
    const QImage stored(written);
    QCOMPARE(stored.size(), made.image.size());
    QCOMPARE(stored.text(QStringLiteral("Thumb::URI")).toLatin1(),
        "file://" + QUrl::toPercentEncoding(photo, "/!$&'()*+,:=@"));
    QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(mtime_of(photo)));
    QCOMPARE(stored.text(QStringLiteral("Thumb::Size")), QString::number(QFileInfo(photo).size()));
    QCOMPARE(stored.text(QStringLiteral("Thumb::Mime")), QStringLiteral("image/jpeg"));
    // The size stored is that of the photo itself, although the picture came from the smaller
    // preview.
    QCOMPARE(stored.text(QStringLiteral("Thumb::Image::Width")), QStringLiteral("1280"));
    QCOMPARE(stored.text(QStringLiteral("Thumb::Image::Height")), QStringLiteral("850"));

    const ThumbnailOutcome again = make_thumbnail(photo, ThumbnailSize::Large, cache);
    QCOMPARE(again.source, ThumbnailSource::Cache);
    QCOMPARE(again.image.size(), made.image.size());
    // A smaller size is served from the bigger thumbnail, and nothing more is written.
    const ThumbnailOutcome normal = make_thumbnail(photo, ThumbnailSize::Normal, cache);
    QCOMPARE(normal.source, ThumbnailSource::Cache);
    // Half of 256 is 128, the longest side of the normal size, so the large thumbnail is halved
    // and the photo is not read again.
    QCOMPARE(normal.image.size(), made.image.size() / 2);
    QCOMPARE(files_below(root).size(), 1);
}

void TestThumbnailCache::source_text_stays_out()
{
    // A PNG that carries text of its own, a copied thumbnail's keys among them.
    QTemporaryDir dir;
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Copied into the new thumbnail, these keys would make it look like another file's, and later
    // reads would turn it down.
    image.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///elsewhere/other.png"));
    image.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("12345"));
    image.setText(QStringLiteral("Comment"), QString(2000, u'c'));
    const QString photo = dir.filePath(QStringLiteral("copied thumbnail.png"));
    QVERIFY(image.save(photo));
    const ThumbnailCache cache(dir.filePath(QStringLiteral("thumbnails")));
    QVERIFY(!make_thumbnail(photo, ThumbnailSize::Normal, cache).image.isNull());

    const QImage stored(cache.thumbnail_path(thumbnail_uri(photo), ThumbnailSize::Normal));
    QCOMPARE(stored.text(QStringLiteral("Thumb::URI")).toLatin1(), thumbnail_uri(photo));
    QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(mtime_of(photo)));
    QVERIFY(stored.text(QStringLiteral("Comment")).isEmpty());
}

void TestThumbnailCache::validity_data()
{
    // How another program's thumbnail of the file differs from the file as it is.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("used");

    // The size key is optional: it is checked when present, and its absence does not count against
    // the thumbnail.
    QTest::newRow("matching URI and time, no size key") << QString() << true;
    QTest::newRow("matching, with the size key") << QStringLiteral("size") << true;
    QTest::newRow("file modified since") << QStringLiteral("mtime") << false;
    // Catches a file replaced by another with the same time, which the time alone would let
    // through.
    QTest::newRow("same time, other size") << QStringLiteral("other size") << false;
    QTest::newRow("another file's URI") << QStringLiteral("uri") << false;
    QTest::newRow("no modification time") << QStringLiteral("no mtime") << false;
    QTest::newRow("not a PNG") << QStringLiteral("garbage") << false;
    QTest::newRow("bigger than its size") << QStringLiteral("too big") << false;
}

void TestThumbnailCache::validity()
{
    QFETCH(QString, change);
    QFETCH(bool, used);
    QTemporaryDir dir;
    const QString photo = write_picture(dir.filePath(QStringLiteral("photo.png")), Qt::blue);
    const QString root = dir.filePath(QStringLiteral("thumbnails"));
    const ThumbnailCache cache(root);

    // A thumbnail as a file manager writes it, in red so that its use shows.
    QImage other(change == QLatin1String("too big") ? QSize(300, 200) : QSize(128, 85), QImage::Format_RGB32);
    other.fill(Qt::red);
    // The wrong URI goes only into the text key. The thumbnail still has the file name expected
    // for photo.png, so it is found there and has to be turned down by its content.
    const QString uri = change == QLatin1String("uri") ? QStringLiteral("file:///elsewhere/photo.png")
                                                       : QString::fromLatin1(thumbnail_uri(photo));
    other.setText(QStringLiteral("Thumb::URI"), uri);
    if (change != QLatin1String("no mtime"))
        other.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime_of(photo)));
    if (change == QLatin1String("size"))
        other.setText(QStringLiteral("Thumb::Size"), QString::number(QFileInfo(photo).size()));
    if (change == QLatin1String("other size"))
        other.setText(QStringLiteral("Thumb::Size"), QString::number(QFileInfo(photo).size() + 1));
    const QString thumbnail = root + QStringLiteral("/normal/") + expected_name(photo);
    QDir().mkpath(QFileInfo(thumbnail).path());
    if (change == QLatin1String("garbage"))
        write_file(thumbnail, "not a picture");
    else
        QVERIFY(other.save(thumbnail, "PNG"));
    // Done after the thumbnail is saved with the old time, so the key says t and the file says t +
    // 100.
    if (change == QLatin1String("mtime"))
        set_mtime(photo, mtime_of(photo) + 100);

    const ThumbnailOutcome outcome = make_thumbnail(photo, ThumbnailSize::Normal, cache);
    QVERIFY(!outcome.image.isNull());
    QCOMPARE(outcome.source == ThumbnailSource::Cache, used);
    // Red means the thumbnail laid out above was used, blue that the photo was read again. This
    // checks the picture itself and not just what source claims.
    QVERIFY(near(centre_of(outcome.image), used ? QColor(Qt::red) : QColor(Qt::blue)));
    // A thumbnail made again replaces the stale one, valid for the file as it is now.
    const QImage stored(thumbnail);
    if (!used) {
        QCOMPARE(stored.text(QStringLiteral("Thumb::URI")).toLatin1(), thumbnail_uri(photo));
        QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(mtime_of(photo)));
        QVERIFY(near(centre_of(stored), Qt::blue));
        // The replacement has to pass the same checks, or the photo would be read again on each
        // call.
        QCOMPARE(make_thumbnail(photo, ThumbnailSize::Normal, cache).source, ThumbnailSource::Cache);
    }
    QCOMPARE(files_below(root), QStringList { QStringLiteral("normal/") + expected_name(photo) });
}

void TestThumbnailCache::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("noted");

    // The first bytes are those of a JPEG and the rest is not, so the type is recognised and
    // reading it fails: Damaged, not Unsupported.
    QTest::newRow("damaged JPEG") << QStringLiteral("broken.jpg") << QByteArray("\xFF\xD8\xFF\xE0 not really")
                                  << int(ThumbnailFailure::Damaged) << true;
    QTest::newRow("a type without pictures") << QStringLiteral("notes.txt") << QByteArray("just words\n")
                                             << int(ThumbnailFailure::Unsupported) << true;
    QTest::newRow("a video without frames")
        << QStringLiteral("clip.mp4") << QByteArray(4096, 'v') << int(ThumbnailFailure::NoVideoFrame) << true;
    // An entry stores the file's modification time, and a missing file has none, so nothing is
    // noted for it.
    QTest::newRow("missing file") << QStringLiteral("gone.jpg") << QByteArray()
                                  << int(ThumbnailFailure::Missing) << false;
}

void TestThumbnailCache::failures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, failure);
    QFETCH(bool, noted);
    QTemporaryDir dir;
    const QString file = content.isEmpty() ? dir.filePath(name) : write_file(dir.filePath(name), content);
    const QString root = dir.filePath(QStringLiteral("thumbnails"));
    const ThumbnailCache cache(root);

    const ThumbnailOutcome first = make_thumbnail(file, ThumbnailSize::Normal, cache);
    QVERIFY(first.image.isNull());
    QCOMPARE(int(first.failure), failure);
    QVERIFY(!first.reason().isEmpty());
    const QString entry = root + QStringLiteral("/fail/vellamorine-1.0/") + expected_name(file);
    QCOMPARE(files_below(root), noted ? QStringList { QDir(root).relativeFilePath(entry) } : QStringList());
    if (!noted)
        return;
    const QImage stored(entry);
    QCOMPARE(stored.text(QStringLiteral("Thumb::URI")).toLatin1(), thumbnail_uri(file));
    QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(mtime_of(file)));
    QCOMPARE(mode_of(entry), 0600);

    // Not tried again while the file stays as it is; the reason is kept.
    const ThumbnailOutcome second = make_thumbnail(file, ThumbnailSize::Normal, cache);
    QCOMPARE(second.source, ThumbnailSource::FailureEntry);
    QCOMPARE(second.reason(), first.reason());
    // Tried again once it changed.
    set_mtime(file, mtime_of(file) - 100);
    const ThumbnailOutcome third = make_thumbnail(file, ThumbnailSize::Normal, cache);
    // None and not FailureEntry: the file was tried afresh. Its time was moved 100 seconds back,
    // so any difference counts and not only a newer file.
    QCOMPARE(third.source, ThumbnailSource::None);
    QCOMPARE(int(third.failure), failure);
    // The entry is rewritten with the new time; left with the old one, it would no longer spare
    // the file another try.
    QCOMPARE(QImage(entry).text(QStringLiteral("Thumb::MTime")), QString::number(mtime_of(file)));
}

void TestThumbnailCache::nothing_written_inside_the_cache()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("thumbnails"));
    const ThumbnailCache cache(root);
    // The picture lies where a thumbnail would. Making thumbnails of such files would let the
    // cache grow whenever someone browses its folders.
    const QString inside = write_picture(root + QStringLiteral("/large/picture.png"), Qt::green);
    const QString broken = write_file(root + QStringLiteral("/normal/broken.jpg"), "not a picture");
    // The same folder reached through a link.
    QVERIFY(QFile::link(root, dir.filePath(QStringLiteral("link"))));
    const QString through_link = dir.filePath(QStringLiteral("link/large/picture.png"));
    const QStringList before = files_below(root);

    for (const QString &path : { inside, through_link }) {
        // The second path does not begin with the root's text, so holds() has to resolve the link
        // to see that both lead to one folder.
        QVERIFY(cache.holds(path));
        const ThumbnailOutcome outcome = make_thumbnail(path, ThumbnailSize::Normal, cache);
        QVERIFY2(!outcome.image.isNull(), qPrintable(path));
    }
    QCOMPARE(make_thumbnail(broken, ThumbnailSize::Normal, cache).failure, ThumbnailFailure::Damaged);
    QCOMPARE(files_below(root), before);
    // This folder's name begins with the same letters as the root, so comparing the start of the
    // path is not enough; the match has to end at a slash.
    QVERIFY(!cache.holds(dir.filePath(QStringLiteral("thumbnails-not/picture.png"))));
}

void TestThumbnailCache::unwritable_cache_is_reported()
{
    QTemporaryDir dir;
    const QString photo = write_picture(dir.filePath(QStringLiteral("photo.png")), Qt::blue);
    const QString broken = write_file(dir.filePath(QStringLiteral("broken.jpg")), "not a picture");
    // A file where the cache folder should be: no folder can be made there, by anyone.
    const QString blocker = write_file(dir.filePath(QStringLiteral("cache")), "in the way");
    const ThumbnailCache cache(blocker + QStringLiteral("/thumbnails"));

    const ThumbnailOutcome made = make_thumbnail(photo, ThumbnailSize::Large, cache);
    // The picture is handed over all the same. cache_error is kept apart from failure, so a caller
    // can show the thumbnail and still report the cache.
    QVERIFY(!made.image.isNull());
    QVERIFY(!made.cache_error.isEmpty());
    const ThumbnailOutcome failed = make_thumbnail(broken, ThumbnailSize::Large, cache);
    QCOMPARE(failed.failure, ThumbnailFailure::Damaged);
    QVERIFY(!failed.cache_error.isEmpty());
    QCOMPARE(read_all(blocker), QByteArray("in the way"));
}

void TestThumbnailCache::moves_follow_renames_data()
{
    // Files a, b, ... (each its own colour), the renames made on disk in order ("a>b"), and where
    // each file ends up.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QStringList>("ends"); // "name=original"
    QTest::addColumn<bool>("thumbnails"); // whether the files had thumbnails before

    QTest::newRow("one rename") << QStringList { "a.png" } << QStringList { "a.png>b.png" }
                                << QStringList { "b.png=a.png" } << true;
    QTest::newRow("to a name with spaces and non-ASCII")
        << QStringList { "a.png" } << QStringList { "a.png>Tag 1 Zürich.png" }
        << QStringList { "Tag 1 Zürich.png=a.png" } << true;
    QTest::newRow("chain a>b, b>c") << QStringList { "a.png" } << QStringList { "a.png>b.png", "b.png>c.png" }
                                    << QStringList { "c.png=a.png" } << true;
    // Step by step: a's thumbnails go to the temporary name, b's go to a, then those at the
    // temporary name go to b. Moving b's onto a's first would lose a's.
    QTest::newRow("swap through a temporary name")
        << QStringList { "a.png", "b.png" }
        << QStringList { "a.png>__renametmp__a.png", "b.png>a.png", "__renametmp__a.png>b.png" }
        << QStringList { "a.png=b.png", "b.png=a.png" } << true;
    QTest::newRow("rename then its undo")
        << QStringList { "a.png", "b.png" }
        << QStringList { "a.png>c.png", "b.png>d.png", "d.png>b.png", "c.png>a.png" }
        << QStringList { "a.png=a.png", "b.png=b.png" } << true;
    QTest::newRow("rename, then a rollback partway")
        << QStringList { "a.png", "b.png" } << QStringList { "a.png>c.png", "c.png>a.png" }
        << QStringList { "a.png=a.png", "b.png=b.png" } << true;
    // The file has no thumbnails of its own to move, but the old one at b.png must still be
    // cleared away; see the ghost in the test.
    QTest::newRow("a file without thumbnails takes a gone file's name")
        << QStringList { "a.png" } << QStringList { "a.png>b.png" } << QStringList { "b.png=a.png" } << false;
}

void TestThumbnailCache::moves_follow_renames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, moves);
    QFETCH(QStringList, ends);
    QFETCH(bool, thumbnails);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("photos"));
    const QString root = dir.filePath(QStringLiteral("thumbnails"));
    const ThumbnailCache cache(root);
    // One colour per file by position, so a row can have four files at most.
    const QList<QColor> colours { Qt::red, Qt::blue, Qt::green, Qt::yellow };
    QHash<QString, QColor> colour_of;
    QHash<QString, qint64> mtime_at_start;
    for (int i = 0; i < files.size(); ++i) {
        const QString path = write_picture(folder + u'/' + files.at(i), colours.at(i));
        colour_of.insert(files.at(i), colours.at(i));
        mtime_at_start.insert(files.at(i), mtime_of(path));
        if (!thumbnails)
            continue;
        // Normal has to come first. Once a large thumbnail exists, a normal one is served from it
        // and not written, as made_thumbnail_is_read_back() shows, and the normal file checked at
        // the end would be missing.
        for (const ThumbnailSize size : { ThumbnailSize::Normal, ThumbnailSize::Large })
            QVERIFY(!make_thumbnail(path, size, cache).image.isNull());
    }
    // A thumbnail of a file that had a target's name before and is gone, with the time and size of
    // the file that takes the name: a rename never replaces a file, so whatever the cache holds under
    // a new name is of a file that is gone, and must not pass for the new one.
    const QString ghost = folder + QStringLiteral("/b.png");
    // Applies where a file moves to b.png without b.png being among the files: the single rename,
    // the chain and the row without thumbnails.
    if (!files.contains(QStringLiteral("b.png")) && moves.join(u' ').contains(QStringLiteral(">b.png"))) {
        QImage stale(128, 85, QImage::Format_RGB32);
        // Magenta is not in the list of colours, so a ghost taken for the real thumbnail fails the
        // colour check.
        stale.fill(Qt::magenta);
        stale.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(thumbnail_uri(ghost)));
        // With this time and URI the ghost would pass the checks that validity() covers, since a
        // rename keeps the file's time. Only clearing it away or replacing it helps.
        stale.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime_at_start.value(files.first())));
        QDir().mkpath(root + QStringLiteral("/normal"));
        QVERIFY(stale.save(root + QStringLiteral("/normal/") + expected_name(ghost), "PNG"));
    }

    PathMoves path_moves;
    for (const QString &move : moves) {
        const QString from = folder + u'/' + move.section(u'>', 0, 0);
        const QString to = folder + u'/' + move.section(u'>', 1, 1);
        // The renames are all made on disk before move_thumbnails() gets the list, so it must work
        // from the recorded moves: a name in the middle of a chain no longer exists by then.
        QVERIFY(QFile::rename(from, to));
        path_moves.append(PathMove { from, to });
    }
    const ThumbnailMoveReport report = move_thumbnails(path_moves, cache);
    QVERIFY2(report.ok(), qPrintable(report.first_error));
    if (!thumbnails)
        QCOMPARE(files_below(root), QStringList());

    QStringList expected_files;
    for (const QString &end : ends) {
        const QString name = end.section(u'=', 0, 0);
        const QString original = end.section(u'=', 1, 1);
        const QString path = folder + u'/' + name;
        // The time goes with the file through a rename, and this is what keeps a moved thumbnail
        // valid.
        QCOMPARE(mtime_of(path), mtime_at_start.value(original));
        if (!thumbnails) {
            // ImageReader shows that the file itself was read and the ghost was not used.
            QCOMPARE(make_thumbnail(path, ThumbnailSize::Normal, cache).source, ThumbnailSource::ImageReader);
            continue;
        }
        for (const ThumbnailSize size : { ThumbnailSize::Normal, ThumbnailSize::Large }) {
            const QString folder_name = thumbnail_folder_name(size);
            expected_files.append(folder_name + u'/' + expected_name(path));
            const QImage stored(root + u'/' + folder_name + u'/' + expected_name(path));
            // Moving the thumbnail file is not enough: the URI inside has to be rewritten too, or
            // it would be turned down as another file's.
            QCOMPARE(stored.text(QStringLiteral("Thumb::URI")).toLatin1(), thumbnail_uri(path));
            QCOMPARE(
                stored.text(QStringLiteral("Thumb::MTime")), QString::number(mtime_at_start.value(original)));
            QVERIFY2(near(centre_of(stored), colour_of.value(original)), qPrintable(end));
            QCOMPARE(mode_of(root + u'/' + folder_name + u'/' + expected_name(path)), 0600);
            const ThumbnailOutcome outcome = make_thumbnail(path, size, cache);
            QCOMPARE(outcome.source, ThumbnailSource::Cache);
        }
    }
    expected_files.sort();
    // Thumbnails under the new names only: nothing left under an old or a temporary name.
    if (thumbnails)
        QCOMPARE(files_below(root), expected_files);
}

void TestThumbnailCache::a_move_that_fails_is_counted_and_the_rest_go_on()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("thumbnails"));
    const ThumbnailCache cache(root);
    const QString a = write_picture(dir.filePath(QStringLiteral("a.png")), Qt::red);
    const QString b = write_picture(dir.filePath(QStringLiteral("b.png")), Qt::blue);
    const QString broken = write_file(dir.filePath(QStringLiteral("c.jpg")), "not a picture");
    for (const QString &path : { a, b, broken })
        make_thumbnail(path, ThumbnailSize::Normal, cache);
    // A folder with a file in it where a's new thumbnail must go: it can be neither removed nor
    // replaced, whoever runs the test.
    const QString a_target = dir.filePath(QStringLiteral("a2.png"));
    // The path goes one level below the thumbnail's own name, which makes that name a folder.
    write_file(root + QStringLiteral("/normal/") + expected_name(a_target) + QStringLiteral("/keep"), "x");

    // The move that fails stands first, so the other two show that the list is carried on after a
    // failure.
    const PathMoves moves { { a, a_target }, { b, dir.filePath(QStringLiteral("b2.png")) },
        { broken, dir.filePath(QStringLiteral("c2.jpg")) } };
    for (const PathMove &move : moves)
        QVERIFY(QFile::rename(move.from, move.to));
    const ThumbnailMoveReport report = move_thumbnails(moves, cache);
    QCOMPARE(report.failed, 1);
    QVERIFY(report.first_error.contains(expected_name(a_target)));
    QCOMPARE(report.moved, 2); // b's thumbnail and c's failure entry
    QCOMPARE(make_thumbnail(moves.at(1).to, ThumbnailSize::Normal, cache).source, ThumbnailSource::Cache);
    QCOMPARE(
        make_thumbnail(moves.at(2).to, ThumbnailSize::Normal, cache).source, ThumbnailSource::FailureEntry);
    // a's thumbnail stays under its old name, to be made again by the next reader.
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/normal/") + expected_name(a)));

    // A cache that was never made: nothing to do, nothing made.
    const ThumbnailCache empty(dir.filePath(QStringLiteral("no-cache/thumbnails")));
    const ThumbnailMoveReport nothing = move_thumbnails(moves, empty);
    QVERIFY(nothing.ok());
    QCOMPARE(nothing.moved, 0);
    // The parent folder is checked and not just thumbnails, so even an empty folder made on the
    // way would fail.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no-cache"))));
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "test_thumbnail_cache.moc"
