#pragma once

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// Media files made on the spot for metadata tests: small images written with Qt (QtGui), tags
// stamped with the real ExifTool, copies of the shared camera files, and stand-in scripts.
// Link Qt6::Gui to a target that uses these.

// Writes a small image whose format follows the suffix (.jpg/.jpeg, .png, .tif/.tiff) and returns
// its absolute path; fails the test process on error.
QString make_image(const QString &path, QSize size = QSize(16, 12));

// One file and the ExifTool assignments to write into it, e.g. "-DateTimeOriginal=2023:05:01 12:00:00".
struct TagStamp {
    QString file;
    QStringList assignments;
};

// Writes all stamps with a single run of the real exiftool; gives false and the reason on failure.
bool stamp_tags(const QList<TagStamp> &stamps, QString *error = nullptr);

// Makes `count` JPEGs named IMG_0001.jpg, ... in `folder`, stamped with DateTimeOriginal = `first`
// plus `step_seconds` per file. Returns their paths in order; fails the test process on error.
QStringList make_stamped_jpegs(
    const QString &folder, int count, const QDateTime &first, int step_seconds = 1);

// Copies a file of the shared camera corpus (path relative to it) to `target` and makes the copy
// writable. Returns the target's absolute path, or empty when the corpus file is not there.
QString copy_corpus_file(const QString &relative_path, const QString &target);

// The worked folder "20160816___Paris" below `root`: a still (08:00), a Live Photo pair (HEIC and MOV,
// 08:05) from the corpus, and old1.jpg and old2.jpg, dated only by their folder. Returns the
// folder, or empty when the corpus or ExifTool fails.
QString make_paris_folder(const QString &root);

// Writes an executable /bin/sh script with `body` after the "#!/bin/sh" line; returns its path.
QString write_script(const QString &path, const QString &body);

// ExifTool's own date form, "yyyy:MM:dd HH:mm:ss".
QString exif_date_text(const QDateTime &value);
