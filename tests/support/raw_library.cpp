/*
 * Builds a folder of raw shots with their companion files, and holds the preview rows expected for
 * it. Copies come first, then the sidecar written by hand, then one ExifTool run that sets the
 * dates the rows rely on. File names, dates and rows must be changed together, because the rows
 * are fixed text and are not computed from the folder.
 */
#include "raw_library.h"

#include "media_fixtures.h"
#include "test_support.h"

QString make_raw_library(const QString &root)
{
    const QString folder = root + QStringLiteral("/Import");
    const auto copy = [&](const char *from, const char *to) {
        return copy_corpus_file(QString::fromLatin1(from), folder + u'/' + QString::fromLatin1(to));
    };
    // The order matters, because the stamps below pick files by index. A failed copy leaves an
    // empty string in its place, which the check after the list looks for.
    const QStringList files = {
        copy("exiftool-raw/Nikon.nef", "DSC_0042.NEF"),
        copy("exiftool/Apple.jpg", "DSC_0042.JPG"),
        copy("exiftool-raw/XMP.xmp", "DSC_0042.xmp"),
        copy("exiftool-raw/Nikon.nef", "DSC_0043.NEF"),
        copy("exiftool-raw/Nikon.nef", "dsc_0044.nef"),
        copy("exiftool/Apple.jpg", "DSC_0044.JPG"),
        copy("exiftool-raw/DNG.dng", "IMG_0001.DNG"),
        copy("metadata-extractor-images/cheers_1440x960.heic", "IMG_0001.HEIC"),
        copy("exiftool/QuickTime.mov", "IMG_0001.MOV"),
        copy("exiftool-raw/CanonRaw.cr2", "IMG_0002.CR2"),
        copy("exiftool-raw/XMP.xmp", "IMG_0002.CR2.xmp"),
    };
    if (files.contains(QString()))
        return QString();
    // Kept out of files, so it does not shift the indexes used for stamping.
    write_file(folder + QStringLiteral("/IMG_0001.AAE"), "<plist>edits</plist>");
    const QString dto = QStringLiteral("-DateTimeOriginal=");
    QString error;
    // Index 0, the first NEF, keeps the date it came with, and the .xmp copies at 2 and 10 are not
    // stamped. Files of one shot get equal times, such as 4 and 5 at 16:10:00.
    const bool stamped = stamp_tags({ { files.at(1), { dto + "2004:06:09 16:02:35" } }, // the NEF's own time
                                        { files.at(3), { dto + "2004:06:09 16:05:00" } },
                                        { files.at(4), { dto + "2004:06:09 16:10:00" } },
                                        { files.at(5), { dto + "2004:06:09 16:10:00" } },
                                        { files.at(6), { dto + "2016:08:16 08:05:00" } },
                                        { files.at(7), { dto + "2016:08:16 08:05:00" } },
                                        { files.at(8), { "-QuickTime:CreateDate=2016:08:16 08:05:00" } },
                                        { files.at(9), { dto + "2016:08:16 09:00:00" } } },
        &error);
    return stamped ? folder : QString();
}

// The three digits after the date count shots, not files, and start again each day: DSC_0042 to
// DSC_0044 take 001 to 003 on 2004-06-09, and IMG_0001 is 001 again on 2016-08-16. The list is
// built on the first call, and the reference stays valid until the process exits.
const QStringList &raw_library_rows()
{
    static const QStringList rows = {
        "DSC_0042.JPG -> 2004-06-09___001___Import___16.02.35__DSC_0042.JPG",
        "DSC_0042.NEF -> 2004-06-09___001___Import___16.02.35__DSC_0042.NEF",
        "DSC_0042.xmp -> 2004-06-09___001___Import___16.02.35__DSC_0042.xmp (sidecar)",
        "DSC_0043.NEF -> 2004-06-09___002___Import___16.05.00__DSC_0043.NEF",
        "DSC_0044.JPG -> 2004-06-09___003___Import___16.10.00__DSC_0044.JPG",
        "dsc_0044.nef -> 2004-06-09___003___Import___16.10.00__dsc_0044.nef",
        "IMG_0001.DNG -> 2016-08-16___001___Import___08.05.00__IMG_0001.DNG",
        "IMG_0001.AAE -> 2016-08-16___001___Import___08.05.00__IMG_0001.AAE (sidecar)",
        "IMG_0001.HEIC -> 2016-08-16___001___Import___08.05.00___LIVE__IMG_0001.HEIC",
        "IMG_0001.MOV -> 2016-08-16___001___Import___08.05.00___000005___LIVE__IMG_0001.MOV",
        "IMG_0002.CR2 -> 2016-08-16___002___Import___09.00.00__IMG_0002.CR2",
        "IMG_0002.CR2.xmp -> 2016-08-16___002___Import___09.00.00__IMG_0002.CR2.xmp (sidecar)",
    };
    return rows;
}
