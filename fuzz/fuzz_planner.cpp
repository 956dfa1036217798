// The planner on small random record sets over real files: no crash, every target stays in its
// file's folder, and no two files of a folder end up planned to the same name.
#include "fuzz_support.h"

#include "engine/planner.h"
#include "naming/rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Both folders get every name of kNames, so pool() makes 2 x 16 = 32 files and the same name
// occurs once in each folder.
const QStringList kFolders = {QStringLiteral("20160816___Paris"), QStringLiteral("Trip - Alps")};
// The names are picked to get in each other's way: one stem under several extensions, two that
// differ only in case, and two that already look like built names for 2016-08-16, the first day a
// record can have.
const QStringList kNames = {
    QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0001.MOV"), QStringLiteral("IMG_0001.HEIC"),
    QStringLiteral("img_0001.jpg"), QStringLiteral("IMG_0002.jpg"),
    QStringLiteral("2016-08-16___001___Paris___08.00.00__IMG_0002.jpg"), QStringLiteral("DSC01234.JPG"),
    QStringLiteral("PXL_20230101_123456789.jpg"), QStringLiteral("a b.png"), QStringLiteral("clip.mp4"),
    QStringLiteral("clip.MOV"), QStringLiteral("photo.jpeg"), QStringLiteral("IMG_0003.heic"),
    QStringLiteral("IMG_0003.mov"), QStringLiteral("2016-08-16___100___Paris__old1.jpg"),
    QStringLiteral("__renametmp__x.jpg"),
};

// The files the records point at, made once per fuzzing process.
QStringList pool()
{
    // A function's static is set up on the first call only, so later inputs reuse the same empty
    // files.
    static const QStringList files = [] {
        QStringList made;
        for (const QString &folder : kFolders) {
            for (const QString &name : kNames)
                made.append(fuzz::scratch_file(folder + u'/' + name, QByteArray()));
        }
        return made;
    }();
    return files;
}

} // namespace

// Bytes 0 and 1 set the index width and the template; each group of four after them describes one
// record. The plan is then replayed on paper in final_path and checked there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList files = pool();
    const QByteArray input = fuzz::bytes(data, size);
    if (input.size() < 2)
        return 0;
    const auto byte = [&input](qsizetype i) { return static_cast<unsigned char>(input.at(i)); };
    const int digits = 1 + byte(0) % 5;
    const QString template_id = ren_media_get_allowed_template_ids().value(byte(1) % 3);

    FileInfoList records;
    QSet<QString> taken;
    QHash<QString, int> folder_dated_per_day;
    // The four bytes are file, day, time and flags. An incomplete group at the end is dropped: 11
    // bytes of input give groups at 2 and 6 only.
    for (qsizetype at = 2; at + 4 <= input.size() && records.size() < 24; at += 4) {
        const QString file = files.at(byte(at) % files.size());
        // One record per file at most, since final_path holds a single entry per source. A
        // repeated group still uses up its four bytes.
        if (taken.contains(file))
            continue;
        taken.insert(file);
        // Only three days are possible, so records crowd onto the same day and compete for its
        // indexes.
        const QDate date = QDate(2016, 8, 16).addDays(byte(at + 1) % 3);
        const unsigned char flags = byte(at + 3);
        auto info = std::make_shared<FileInfo>();
        info->File = file;
        info->DateOnly = date.toString(QStringLiteral("yyyyMMdd"));
        info->IsFolderDateFallback = flags & 1;
        info->IsPanorama = flags & 2;
        info->VideoDuration = (flags & 4) ? QStringLiteral("000005") : QString();
        if (info->IsFolderDateFallback) {
            info->DateTime = date.toString(Qt::ISODate);
            // A folder's date has no time of day. The counter per day sets such records apart in
            // the order they were read.
            info->SortableDateTime = LocalDateTime(date, QTime(0, 0), folder_dated_per_day[info->DateOnly]++);
            info->CityName = ren_media_fallback_manual_date_event(ren_media_parent_name(file));
        } else {
            // The largest byte gives 255 x 37 = 9435 seconds, so times run from 08:00:00 to
            // 10:37:15 and never cross midnight.
            const LocalDateTime when(date, QTime(8, 0).addSecs(byte(at + 2) * 37));
            info->DateTime = when.to_string(QStringLiteral("yyyy-MM-dd_HH.mm.ss"));
            info->SortableDateTime = when;
            info->CityName = ren_media_parse_city_name(ren_media_parent_name(file));
        }
        records.append(info);
    }
    // Sorted as the worker hands them over: capture time, then normalised path.
    std::stable_sort(records.begin(), records.end(), [](const FileInfoPtr &a, const FileInfoPtr &b) {
        if (a->SortableDateTime != b->SortableDateTime)
            return a->SortableDateTime < b->SortableDateTime;
        return ren_media_norm_path(a->File) < ren_media_norm_path(b->File);
    });

    RenamePlanner planner({}, {}, {});
    const std::optional<RenamePlan> plan
        = planner.build_ops(records, digits, [&](const FileInfo &info, long long index) {
              return ren_media_build_new_filename(info.File, info.DateTime, index, info.IsPanorama, info.IsLivePhoto,
                                                  info.VideoDuration, digits, template_id);
          });
    // fail() does not return, so the plan can be dereferenced below.
    if (!plan)
        fuzz::fail("a plan without a stop request came back absent");

    QHash<QString, QString> final_path; // source -> where the plan leaves it
    // Each file starts out at its own path, so one that the plan leaves alone still occupies its
    // name in the check below.
    for (const FileInfoPtr &record : std::as_const(records))
        final_path.insert(record->File, record->File);
    for (const RenameOp &op : plan->ops) {
        if (ren_media_parent_path(op.dst) != ren_media_parent_path(op.src))
            fuzz::fail("a target lies outside its file's folder");
        if (!final_path.contains(op.src))
            fuzz::fail("an operation renames a file that is not in the records");
        // This replaces the earlier entry, so the last operation on a source decides.
        final_path.insert(op.src, op.dst);
    }
    QSet<QString> names;
    for (const QString &path : std::as_const(final_path)) {
        // The key is the whole normalised path, so equal names in different folders do not clash.
        const QString key = ren_media_norm_path(path);
        if (names.contains(key))
            fuzz::fail("two files of one folder are planned to the same name");
        names.insert(key);
    }
    return 0;
}
