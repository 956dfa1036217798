/*
 * Builds media files for tests by writing plain images or copying corpus files, then setting their
 * dates through ExifTool. The folder builders first create every file, collect one stamp per file
 * to be dated, and pass them together to stamp_tags(), so ExifTool starts once per folder. Copy
 * and stamp failures come back as an empty path or false, whereas an image that cannot be encoded
 * ends the process.
 */
#include "media_fixtures.h"

#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryFile>

namespace {

// Maps the suffix to a format name for Qt's image writer, ignoring case: "a.JPG" gives "JPEG",
// "b.tif" gives "TIFF", and "c.png" is simply upper-cased to "PNG".
QByteArray format_for(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "JPEG";
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return "TIFF";
    return suffix.toLatin1().toUpper();
}

QByteArray image_bytes(const QByteArray &format, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    // The buffer writes straight into bytes, so the encoded image can be returned without a file
    // on disk.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.constData()))
        qFatal("cannot encode a %s image", format.constData());
    return bytes;
}

} // namespace

QString make_image(const QString &path, QSize size)
{
    return write_file(path, image_bytes(format_for(path), size));
}

bool stamp_tags(const QList<TagStamp> &stamps, QString *error)
{
    // Nothing to stamp counts as success, and ExifTool is not started.
    if (stamps.isEmpty())
        return true;
    QTemporaryFile arguments(QDir::tempPath() + QStringLiteral("/vellamorine_stamp_XXXXXX.txt"));
    if (!arguments.open()) {
        if (error)
            *error = arguments.errorString();
        return false;
    }
    // One process for every file: each group of assignments ends with its file and "-execute".
    QByteArray text;
    for (const TagStamp &stamp : stamps) {
        // Options before "-execute" belong to that one command, so each group repeats them. The
        // file holds one argument per line: a value with blanks needs no quotes, but an assignment
        // or path must not contain a line break.
        text += "-overwrite_original\n-m\n";
        for (const QString &assignment : stamp.assignments)
            text += assignment.toUtf8() + '\n';
        text += stamp.file.toUtf8() + "\n-execute\n";
    }
    arguments.write(text);
    // Closing flushes the text so that ExifTool can read it. The file stays on disk until
    // arguments goes out of scope, after the wait below.
    arguments.close();

    QProcess process;
    process.start(QStringLiteral("/usr/bin/exiftool"),
        { QStringLiteral("-charset"), QStringLiteral("filename=utf8"), QStringLiteral("-q"),
            QStringLiteral("-@"), arguments.fileName() });
    // The limit of 300000 ms, five minutes, covers the whole batch. A program that cannot be
    // started also ends here, with its reason in errorString().
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
        return false;
    }
    return true;
}

QStringList make_stamped_jpegs(const QString &folder, int count, const QDateTime &first, int step_seconds)
{
    // Encoded once and written to each file, so the images differ only in their stamped dates.
    const QByteArray jpeg = image_bytes("JPEG", QSize(16, 12));
    QStringList paths;
    QList<TagStamp> stamps;
    for (int i = 0; i < count; ++i) {
        const QString path = write_file(
            QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0')), jpeg);
        paths.append(path);
        // The file at i = 2 with a step of 30 seconds is dated 60 seconds after first. Widening i
        // to qint64 keeps the product from overflowing int.
        stamps.append({ path,
            { QStringLiteral("-DateTimeOriginal=")
                + exif_date_text(first.addSecs(qint64(i) * step_seconds)) } });
    }
    QString error;
    if (!stamp_tags(stamps, &error))
        qFatal("cannot stamp test images: %s", qPrintable(error));
    return paths;
}

QString copy_corpus_file(const QString &relative_path, const QString &target)
{
    const QString corpus = corpus_dir();
    const QString source = corpus + u'/' + relative_path;
    if (corpus.isEmpty() || !QFileInfo::exists(source))
        return QString();
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy() does not overwrite, so an earlier target has to go first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return QString();
    // The copy takes over the source's permissions, so one made from a read-only corpus file could
    // not be stamped without this. The other permission bits are kept.
    QFile::setPermissions(
        target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return QFileInfo(target).absoluteFilePath();
}

QString write_script(const QString &path, const QString &body)
{
    const QString written = write_file(path, QByteArray("#!/bin/sh\n") + body.toUtf8() + '\n');
    // A newly written file is not executable, and without these bits the script could not be
    // started by its path.
    QFile::setPermissions(written,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup);
    return written;
}

QString exif_date_text(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}

QString make_paris_folder(const QString &root)
{
    const QString folder = root + QStringLiteral("/20160816___Paris");
    QDir().mkpath(folder);
    const QString still = copy_corpus_file(QStringLiteral("metadata-extractor-images/cheers_1440x960.heic"),
                                           folder + QStringLiteral("/IMG_0001.HEIC"));
    const QString live = copy_corpus_file(QStringLiteral("metadata-extractor-images/cheers_1440x960.heic"),
                                          folder + QStringLiteral("/IMG_0002.HEIC"));
    const QString video = copy_corpus_file(QStringLiteral("exiftool/QuickTime.mov"),
                                           folder + QStringLiteral("/IMG_0002.MOV"));
    if (still.isEmpty() || live.isEmpty() || video.isEmpty())
        return QString();
    // These two are left out of the stamps below, so they carry no date tag.
    make_image(folder + QStringLiteral("/old1.jpg"));
    make_image(folder + QStringLiteral("/old2.jpg"));
    const bool stamped = stamp_tags({{still, {"-DateTimeOriginal=2016:08:16 08:00:00"}},
                                     {live, {"-DateTimeOriginal=2016:08:16 08:05:00"}},
                                     {video, {"-QuickTime:CreateDate=2016:08:16 08:05:00"}}});
    return stamped ? folder : QString();
}
