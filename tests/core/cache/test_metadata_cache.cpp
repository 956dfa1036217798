// The metadata cache in front of the real ExifTool: an unchanged file is answered from it, every
// kind of change reads the file again, and a cache that cannot be used never fails a run.
#include "cache/metadata_cache.h"
#include "engine/safe_rename.h"
#include "metadata/cached_metadata_reader.h"
#include "metadata/exiftool_client.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QDateTime kFirst(QDate(2021, 6, 1), QTime(10, 0), Qt::UTC);

bool run_exiftool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

struct Read {
    QStringList times; // "name date_time" per record, sorted
    qsizetype cached = 0;
    qsizetype read = 0;
    QStringList log;
};

// One main pass (and the fallback for the files without a time), as the worker runs them: the
// files are looked up ahead with the reader the cache was last used with, then ExifTool's version
// (the real one, or the one given) decides whether those answers count.
Read read_folder(const QStringList &files, MetadataCache *cache, const QString &exiftool_version = QString())
{
    ExifToolClient client;
    CachedMetadataReader reader(client, cache);
    reader.look_up_ahead(files);
    if (!client.check_available())
        qFatal("ExifTool is needed");
    reader.set_exiftool_version(exiftool_version.isEmpty() ? client.exiftool_version : exiftool_version);
    Read result;
    const auto on_event = [&result](const LogEvent &event) { result.log.append(event.text()); };
    MediaMetadataResult metadata = reader.get_media_metadata(files, 0, 0, 80, on_event, {}, {});
    QStringList missing;
    for (const QString &file : files) {
        if (!metadata.processed_paths.contains(file))
            missing.append(file);
    }
    reader.process_fallback_files(missing, metadata.records, 0, 80, 100, on_event, {}, {});
    for (const FileInfo &record : std::as_const(metadata.records))
        result.times.append(QFileInfo(record.path).fileName() + u' ' + name_date_time(record));
    result.times.sort();
    result.cached = reader.cached_count();
    result.read = reader.read_count();
    return result;
}

} // namespace

class TestMetadataCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void change_reads_again_data();
    void change_reads_again();
    void unusable_cache_reads_everything_data();
    void unusable_cache_reads_everything();
    void entries_answer_by_reader_and_folder();
    void rows_read_back_as_stored();
    void other_layout_is_rebuilt_data();
    void other_layout_is_rebuilt();
    void rename_moves_the_entry_data();
    void rename_moves_the_entry();
    void held_folder_follows_its_renames();
    void no_status_change_time_no_cache();
    void stamps_of_many_files_as_one_by_one();

private:
    QTemporaryDir m_dir;
};

void TestMetadataCache::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
}

void TestMetadataCache::change_reads_again_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("hit");

    QTest::newRow("unchanged") << "none" << true;
    QTest::newRow("tags rewritten: size and times") << "rewrite" << false;
    QTest::newRow("modification time") << "touch" << false;
    // exiftool -P in place keeps size, modification time and inode: only the status-change time tells.
    QTest::newRow("tag edit keeping size and modification time") << "edit-in-place" << false;
    QTest::newRow("replaced by a copy (new inode)") << "copy" << false;
    QTest::newRow("other ExifTool version") << "version" << false;
    QTest::newRow("moved to another path") << "move" << false;
}

void TestMetadataCache::change_reads_again()
{
    QFETCH(QString, change);
    QFETCH(bool, hit);

    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QString file = make_stamped_jpegs(folder, 1, kFirst).first();
    // A whole-second modification time, as files from a camera card have: exiftool -P keeps it exactly.
    QCOMPARE(QProcess::execute(QStringLiteral("touch"), { "-m", "-d", "2021-06-01 10:00:00", file }), 0);
    MetadataCache cache(folder + QStringLiteral("/cache/metadata.sqlite"));
    const Read cold = read_folder({ file }, &cache);
    QCOMPARE(cold.read, 1);
    QCOMPARE(cold.times, QStringList { QStringLiteral("IMG_0001.jpg 2021-06-01_10.00.00") });

    const std::optional<FileStamp> before = file_stamp(file);
    QVERIFY(before);
    QString version;
    if (change == QLatin1String("rewrite")) {
        QVERIFY(run_exiftool(
            { "-overwrite_original", "-DateTimeOriginal=2021:06:01 12:30:00", "-Artist=Someone", file }));
    } else if (change == QLatin1String("touch")) {
        QVERIFY(QProcess::execute(QStringLiteral("touch"), { "-m", "-d", "2020-01-01 00:00:00", file }) == 0);
    } else if (change == QLatin1String("edit-in-place")) {
        QTest::qSleep(20); // past the file system's clock tick, so the status-change time moves
        QVERIFY(run_exiftool({ "-P", "-overwrite_original_in_place", "-AllDates+=1:00", file }));
        const std::optional<FileStamp> after = file_stamp(file);
        QVERIFY(after);
        QCOMPARE(after->size, before->size);
        QCOMPARE(after->mtime_ns, before->mtime_ns);
        QCOMPARE(after->inode, before->inode);
        QVERIFY(after->ctime_ns != before->ctime_ns);
    } else if (change == QLatin1String("copy")) {
        // Same bytes and times under the same name, but another file.
        const QString copy = file + QStringLiteral(".copy");
        QVERIFY(QProcess::execute(QStringLiteral("cp"), { "--preserve=timestamps", file, copy }) == 0);
        QVERIFY(QProcess::execute(QStringLiteral("mv"), { "-f", copy, file }) == 0);
        const std::optional<FileStamp> after = file_stamp(file);
        QVERIFY(after);
        QCOMPARE(after->size, before->size);
        QCOMPARE(after->mtime_ns, before->mtime_ns);
        QVERIFY(after->inode != before->inode);
    } else if (change == QLatin1String("version")) {
        version = QStringLiteral("0.01");
    } else if (change == QLatin1String("move")) {
        const QString moved = folder + QStringLiteral("/IMG_0002.jpg");
        QVERIFY(QFile::rename(file, moved));
        file = moved;
    }

    const Read warm = read_folder({ file }, &cache, version);
    QCOMPARE(warm.cached, hit ? 1 : 0);
    QCOMPARE(warm.read, hit ? 0 : 1);
    // What the cache answered, or what was read again, is what ExifTool alone reads now.
    QCOMPARE(warm.times, read_folder({ file }, nullptr).times);
    if (!hit) {
        const Read again = read_folder({ file }, &cache, version);
        QCOMPARE(again.cached, 1);
        QCOMPARE(again.times, warm.times);
    }
}

void TestMetadataCache::unusable_cache_reads_everything_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("damaged file") << "damaged";
    QTest::newRow("folder cannot be made") << "blocked";
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("locked by another writer") << "locked";
}

void TestMetadataCache::unusable_cache_reads_everything()
{
    QFETCH(QString, fault);

    const QString folder = m_dir.filePath(QStringLiteral("fault-") + fault);
    const QStringList files = make_stamped_jpegs(folder + QStringLiteral("/photos"), 3, kFirst, 60);
    const QString cache_folder = folder + QStringLiteral("/cache");
    const QString cache_path = cache_folder + QStringLiteral("/metadata.sqlite");
    const QString locker = QStringLiteral("locker");
    const auto unlock = qScopeGuard([&] {
        if (QSqlDatabase::contains(locker)) {
            {
                QSqlDatabase db = QSqlDatabase::database(locker);
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            QSqlDatabase::removeDatabase(locker);
        }
        QFile::setPermissions(cache_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    if (fault == QLatin1String("damaged")) {
        write_file(cache_path, QByteArray("this is not a database, ").repeated(200));
    } else if (fault == QLatin1String("blocked")) {
        write_file(cache_folder, QByteArray("a file where the folder should be"));
    } else if (fault == QLatin1String("read-only")) {
        if (::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        QVERIFY(QDir().mkpath(cache_folder));
        QVERIFY(QFile::setPermissions(cache_folder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (fault == QLatin1String("locked")) {
        MetadataCache(cache_path).usable(); // made, empty
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), locker);
        db.setDatabaseName(cache_path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }

    QStringList log;
    MetadataCache cache(cache_path, [&log](const LogEvent &event) { log.append(event.text()); });
    const Read read = read_folder(files, &cache);
    QCOMPARE(read.times.size(), 3);
    QCOMPARE(read.times, read_folder(files, nullptr).times);
    QCOMPARE(read.read, 3);
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(QStringLiteral("⚠️ Metadata cache")), qPrintable(log.first()));

    if (fault == QLatin1String("damaged")) {
        // The damaged file was set aside and a new cache took its place: the next run hits.
        QStringList aside = QDir(cache_folder).entryList({ QStringLiteral("metadata.sqlite.damaged-*") });
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read_folder(files, &cache).cached, 3);
    }
}

namespace {

MetadataCacheEntry entry(const QString &path, qint64 inode, const QString &value)
{
    return { path, FileStamp { 1, inode, 100, 2000, 3000 },
        CachedMetadata {
            CachedRow { { QStringLiteral("DateTimeOriginal") }, { value } }, std::nullopt, {} } };
}

} // namespace

// Each entry answers for the reader that produced it; a folder's files, read with one query, are
// the same as those read one by one (subfolders, other identities and names beyond ASCII included).
void TestMetadataCache::entries_answer_by_reader_and_folder()
{
    MetadataCache cache(m_dir.filePath(QStringLiteral("readers/metadata.sqlite")));
    QList<MetadataCacheEntry> exiftool;
    QList<std::pair<QString, FileStamp>> asked;
    for (const QString &folder : { QStringLiteral("/p/Été 全景/"), QStringLiteral("/p/a/") }) {
        for (int i = 0; i < 20; ++i) {
            exiftool.append(entry(folder + QStringLiteral("IMG_%1.jpg").arg(i), i, folder));
            asked.append({ exiftool.last().path, exiftool.last().identity });
        }
    }
    exiftool.append(entry(QStringLiteral("/p/a/sub/IMG_1.jpg"), 99, QStringLiteral("sub")));
    asked.append({ exiftool.last().path, exiftool.last().identity });
    asked[3].second.ctime_ns += 1; // changed since it was read
    QVERIFY(cache.store(exiftool, QStringLiteral("exiftool 12.57")));
    const MetadataCacheEntry native
        = entry(QStringLiteral("/p/a/IMG_native.jpg"), 50, QStringLiteral("native"));
    QVERIFY(cache.store({ native }, QStringLiteral("exiv2 0.27.6"), false));
    asked.append({ native.path, native.identity });
    QCOMPARE(cache.last_reader(), QStringLiteral("exiftool 12.57"));

    const QHash<QString, CachedMetadata> any = cache.find_any(asked);
    QCOMPARE(any.size(), asked.size() - 1);
    QVERIFY(!any.contains(asked[3].first));
    QCOMPARE(any.value(native.path).reader, QStringLiteral("exiv2 0.27.6"));
    QCOMPARE(
        any.value(QStringLiteral("/p/a/sub/IMG_1.jpg")).main.values, QStringList { QStringLiteral("sub") });
    QCOMPARE(any.value(QStringLiteral("/p/Été 全景/IMG_7.jpg")).reader, QStringLiteral("exiftool 12.57"));
    QCOMPARE(cache.find(asked, QStringLiteral("exiftool 12.57")).size(), asked.size() - 2);
    QCOMPARE(cache.find(asked, QStringLiteral("exiv2 0.27.6")).keys(), QStringList { native.path });
    // One by one, as a folder of few files is looked up.
    QCOMPARE(cache.find_any({ asked.first() }).size(), 1);
}

// Every row comes back as it was stored, whatever its texts, and rows of one folder that share their
// column names keep their own values; a row cut short reads as a miss, never as a wrong row.
void TestMetadataCache::rows_read_back_as_stored()
{
    const QString path = m_dir.filePath(QStringLiteral("rows/metadata.sqlite"));
    const QStringList names { QStringLiteral("DateTimeOriginal"), QStringLiteral("Keywords") };
    const QStringList other_names { QStringLiteral("FileModifyDate"), QStringLiteral("Écrit 名") };
    const QList<std::pair<CachedRow, std::optional<CachedRow>>> rows {
        { { names, { QStringLiteral("2021:06:01 10:00:00"), QStringLiteral("a") } }, std::nullopt },
        { { names, { QStringLiteral("2021:06:01 10:00:01"), QStringLiteral("Été, 全景, 🎉") } },
            CachedRow { other_names, { QStringLiteral("x"), QString() } } },
        { { names, { QString(), QString() } }, std::nullopt },
        { { {}, {} }, CachedRow { {}, {} } },
        { { names, { QString(200, u'a'), QString(20000, u'é') } },
            CachedRow { other_names, { QStringLiteral("y"), QStringLiteral("z") } } },
        // UTF-8 cannot carry a lone surrogate: such a row is kept in the older layout.
        { { names, { QString(QChar(0xD800)), QStringLiteral("b") } }, std::nullopt },
        { { { QStringLiteral("DateTimeOriginal") }, { QStringLiteral("2021:06:01 10:00:02") } },
            std::nullopt },
    };
    QList<MetadataCacheEntry> entries;
    QList<std::pair<QString, FileStamp>> asked;
    for (int i = 0; i < 20; ++i) {
        const auto &[main, fallback] = rows.at(i % rows.size());
        entries.append({ QStringLiteral("/rows/IMG_%1.jpg").arg(i), FileStamp { 1, i, 100, 2000, 3000 },
            CachedMetadata { main, fallback, {} } });
        asked.append({ entries.last().path, entries.last().identity });
    }
    {
        MetadataCache cache(path);
        QVERIFY(cache.store(entries, QStringLiteral("exiftool 12.57")));
    }
    MetadataCache cache(path);
    const QHash<QString, CachedMetadata> found = cache.find_any(asked);
    QCOMPARE(found.size(), entries.size());
    for (const MetadataCacheEntry &stored : std::as_const(entries)) {
        const CachedMetadata read = found.value(stored.path);
        QCOMPARE(read.main, stored.metadata.main);
        QCOMPARE(read.fallback, stored.metadata.fallback);
    }
    QCOMPARE(cache.find_any({ asked.at(1) }).value(asked.at(1).first).main, rows.at(1).first);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cut"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(
            QStringLiteral("UPDATE files SET main = substr(main, 1, 12) WHERE path = '/rows/IMG_1.jpg'")));
        QVERIFY(query.exec(QStringLiteral("UPDATE files SET main = x'02ff' WHERE path = '/rows/IMG_2.jpg'")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cut"));
    const QHash<QString, CachedMetadata> after = cache.find_any(asked);
    QCOMPARE(after.size(), entries.size() - 2);
    QVERIFY(!after.contains(QStringLiteral("/rows/IMG_1.jpg")));
    QVERIFY(!after.contains(QStringLiteral("/rows/IMG_2.jpg")));
}

void TestMetadataCache::other_layout_is_rebuilt_data()
{
    QTest::addColumn<QString>("noted");
    QTest::newRow("first layout, none noted") << QString();
    QTest::newRow("a later layout") << QStringLiteral("99");
}

// A cache file of another layout is emptied and rebuilt when opened, never read as this one.
void TestMetadataCache::other_layout_is_rebuilt()
{
    QFETCH(QString, noted);
    const QString path = m_dir.filePath(QStringLiteral("layout-%1/metadata.sqlite").arg(noted));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(
            QStringLiteral("CREATE TABLE files (path TEXT PRIMARY KEY NOT NULL, device INTEGER NOT "
                           "NULL, inode INTEGER NOT NULL, size INTEGER NOT NULL, mtime_ns INTEGER "
                           "NOT NULL, ctime_ns INTEGER NOT NULL, reader TEXT NOT NULL, main BLOB "
                           "NOT NULL, fallback BLOB, seen_day INTEGER NOT NULL) WITHOUT ROWID")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE info (key TEXT PRIMARY KEY NOT NULL, value TEXT)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO files VALUES ('/p/x.jpg', 1, 1, 100, 2000, 3000, 'r', "
                                          "x'00', NULL, 1)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO info VALUES ('last_reader', 'r')")));
        if (!noted.isEmpty())
            QVERIFY(
                query.exec(QStringLiteral("INSERT INTO info VALUES ('schema_version', '%1')").arg(noted)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    MetadataCache cache(path);
    QVERIFY(cache.usable());
    QCOMPARE(
        cache.find_any({ { QStringLiteral("/p/x.jpg"), FileStamp { 1, 1, 100, 2000, 3000 } } }).size(), 0);
    QCOMPARE(cache.last_reader(), QString());
    QVERIFY(cache.store({ entry(QStringLiteral("/p/y.jpg"), 2, QStringLiteral("y")) }, QStringLiteral("r")));
    // Reopened, the rebuilt file is kept as it is.
    MetadataCache again(path);
    QCOMPARE(
        again.find_any({ { QStringLiteral("/p/y.jpg"), FileStamp { 1, 2, 100, 2000, 3000 } } }).size(), 1);
}

void TestMetadataCache::rename_moves_the_entry_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("hit");

    QTest::newRow("rename alone") << "none" << true;
    QTest::newRow("through a temporary name") << "parked" << true;
    // As rsync --inplace -t does: same size, modification time put back; only ctime tells.
    QTest::newRow("edited in place after the rename") << "edit-after" << false;
    QTest::newRow("edited in place before the rename") << "edit-before" << false;
    QTest::newRow("no stamp after the rename") << "no-after" << false;
}

// An entry follows its file to the new name only when the stamps taken right before and right
// after the rename show nothing but the rename.
void TestMetadataCache::rename_moves_the_entry()
{
    QFETCH(QString, change);
    QFETCH(bool, hit);
    const QString folder = m_dir.filePath(QStringLiteral("moved-") + change);
    const QString file = make_stamped_jpegs(folder, 1, kFirst).first();
    QCOMPARE(QProcess::execute(QStringLiteral("touch"), { "-m", "-d", "2021-06-01 10:00:00", file }), 0);
    MetadataCache cache(folder + QStringLiteral("/cache/metadata.sqlite"));
    QCOMPARE(read_folder({ file }, &cache).read, 1);
    const auto edit_in_place = [&](const QString &path) {
        QTest::qSleep(20); // past the file system's clock tick, so the status-change time moves
        QVERIFY(run_exiftool({ "-P", "-overwrite_original_in_place", "-AllDates+=1:00", path }));
    };

    if (change == QLatin1String("edit-before"))
        edit_in_place(file);
    QList<StampedRename> renames;
    QString from = file;
    for (const QString &name : change == QLatin1String("parked")
            ? QStringList { QStringLiteral("__renametmp__1.jpg"), QStringLiteral("2021-06-01_moved.jpg") }
            : QStringList { QStringLiteral("2021-06-01_moved.jpg") }) {
        StampedRename rename { from, folder + u'/' + name, file_stamp(from), {} };
        QVERIFY(safe_rename(rename.from, rename.to, nullptr, &rename.after));
        QVERIFY(rename.after);
        if (change == QLatin1String("no-after"))
            rename.after.reset();
        renames << rename;
        from = rename.to;
    }
    if (change == QLatin1String("edit-after"))
        edit_in_place(from);
    QVERIFY(cache.move_entries(renames));

    const Read warm = read_folder({ from }, &cache);
    QCOMPARE(warm.cached, hit ? 1 : 0);
    QCOMPARE(warm.times, read_folder({ from }, nullptr).times);
    // A file read again is kept under its new name.
    QCOMPARE(read_folder({ from }, &cache).cached, 1);
}

// A run's files are held one folder at a time: of a folder renamed whole, every entry follows its
// file except the one edited since it was read.
void TestMetadataCache::held_folder_follows_its_renames()
{
    const QString folder = m_dir.filePath(QStringLiteral("held"));
    const QStringList files = make_stamped_jpegs(folder, 20, kFirst);
    MetadataCache cache(folder + QStringLiteral("/cache/metadata.sqlite"));
    QCOMPARE(read_folder(files, &cache).read, files.size());
    QTest::qSleep(20);
    QVERIFY(run_exiftool({ "-P", "-overwrite_original_in_place", "-AllDates+=1:00", files.at(7) }));

    cache.hold_entries(files);
    QList<StampedRename> renames;
    QStringList renamed;
    for (const QString &file : files) {
        StampedRename rename { file, file + QStringLiteral(".moved.jpg"), file_stamp(file), {} };
        QVERIFY(safe_rename(rename.from, rename.to, nullptr, &rename.after));
        renames << rename;
        renamed << rename.to;
    }
    QVERIFY(cache.move_entries(renames));
    const Read warm = read_folder(renamed, &cache);
    QCOMPARE(warm.cached, files.size() - 1);
    QCOMPARE(warm.times, read_folder(renamed, nullptr).times);
}

namespace {

int g_probes = 0;
long fat_file_system(const QByteArray &)
{
    ++g_probes;
    return 0x4d44; // MSDOS_SUPER_MAGIC
}

} // namespace

// A file system without a status-change time (FAT, exFAT) gives its files no trusted identity:
// they are neither looked up nor stored, and its type is asked once per device.
void TestMetadataCache::no_status_change_time_no_cache()
{
    const QString folder = m_dir.filePath(QStringLiteral("card"));
    const QStringList files = make_stamped_jpegs(folder, 3, kFirst, 60);
    cache::set_file_system_type_probe(fat_file_system);
    const auto restore = qScopeGuard([] { cache::set_file_system_type_probe(nullptr); });
    g_probes = 0;
    QVERIFY(!file_stamp(files.first()));
    MetadataCache cache(folder + QStringLiteral("/cache/metadata.sqlite"));
    QCOMPARE(read_folder(files, &cache).read, 3);
    const Read again = read_folder(files, &cache);
    QCOMPARE(again.cached, 0);
    QCOMPARE(again.read, 3);
    QCOMPARE(g_probes, 1);

    cache::set_file_system_type_probe(nullptr);
    QVERIFY(file_stamp(files.first()));
}

// Stamps taken a folder at a time (on two threads for a long list) are those taken one by one:
// links, missing files, folders and files of folders met again included.
void TestMetadataCache::stamps_of_many_files_as_one_by_one()
{
    const QDir root(m_dir.filePath(QStringLiteral("stamps")));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("a/sub"))));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("b é"))));
    QStringList paths;
    for (int i = 0; i < 700; ++i) {
        const QString folder = i % 50 == 7 ? QStringLiteral("b é") : QStringLiteral("a");
        QFile file(root.filePath(QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(i % 13, 'x'));
        paths.append(file.fileName());
    }
    QVERIFY(QFile::link(paths.at(3), root.filePath(QStringLiteral("b é/link.jpg"))));
    QVERIFY(QFile::link(
        root.filePath(QStringLiteral("gone.jpg")), root.filePath(QStringLiteral("a/dangling.jpg"))));
    for (const QString &odd : { QStringLiteral("b é/link.jpg"), QStringLiteral("a/dangling.jpg"),
             QStringLiteral("a/missing.jpg"), QStringLiteral("a/sub"), QStringLiteral("missing/x.jpg") })
        paths.insert(paths.size() / 2 + paths.size() % 5, root.filePath(odd));
    paths.append(QStringLiteral("relative-missing.jpg"));

    const QList<OwnStamp> stamps = file_stamps(paths);
    QCOMPARE(stamps.size(), paths.size());
    int own = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        bool one_own = false;
        const std::optional<FileStamp> one = file_stamp(paths.at(i), &one_own);
        QVERIFY2(stamps.at(i).stamp == one, qPrintable(paths.at(i)));
        QVERIFY2(stamps.at(i).own == one_own, qPrintable(paths.at(i)));
        own += one_own ? 1 : 0;
    }
    QCOMPARE(own, 700);
    QVERIFY(stamps.at(paths.indexOf(root.filePath(QStringLiteral("b é/link.jpg")))).stamp);
}

QTEST_GUILESS_MAIN(TestMetadataCache)
#include "test_metadata_cache.moc"
