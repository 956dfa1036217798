// The shared thumbnail cache after the command-line tool's renames: each renamed file's thumbnails
// move to its new name and back after the undo, --no-thumbnails leaves the cache alone, and a cache
// that cannot follow is said once while the renames stand.
#include "thumbnails/thumbnail_cache.h"
#include "cli_run.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A thumbnail of each size a file manager makes, for each file, as the cache keeps them.
void give_thumbnails(const ThumbnailCache &cache, const QStringList &files)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    for (const QString &file : files) {
        const std::optional<CachedFile> known = cached_file(file, nullptr, nullptr);
        QVERIFY(known);
        for (const ThumbnailSize size : { ThumbnailSize::Normal, ThumbnailSize::Large })
            QVERIFY(
                cache.store(*known, size, picture, QStringLiteral("image/jpeg"), picture.size(), nullptr));
    }
}

// How many of the files have a valid thumbnail of every size given, and how many have a cache file
// under their name at all.
struct Held {
    int valid = 0;
    int files = 0;
};
Held held(const ThumbnailCache &cache, const QStringList &paths)
{
    Held found;
    for (const QString &path : paths) {
        const QByteArray uri = thumbnail_uri(path);
        const std::optional<CachedFile> known = cached_file(path, nullptr, nullptr);
        bool valid = known.has_value();
        for (const ThumbnailSize size : { ThumbnailSize::Normal, ThumbnailSize::Large }) {
            found.files += QFile::exists(cache.thumbnail_path(uri, size)) ? 1 : 0;
            valid = valid && !cache.read(*known, size).isNull();
        }
        found.valid += valid ? 1 : 0;
    }
    return found;
}

QStringList paths_in(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << QDir(folder).filePath(name);
    return paths;
}

// Three stamped photos in `folder_name` with thumbnails in a shared cache of the test's own, and the
// tool's environment that finds that cache.
struct CachedTrip {
    QTemporaryDir work;
    QString folder;
    QStringList old_paths;
    ThumbnailCache cache;
    QProcessEnvironment env;

    explicit CachedTrip(const QString &folder_name)
        : folder(work.filePath(folder_name))
        , cache(work.filePath(QStringLiteral("cache/thumbnails")))
    {
        const QString home = work.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        QDir().mkpath(folder);
        old_paths = make_stamped_jpegs(folder, 3, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        give_thumbnails(cache, old_paths);
        env = cli_environment(home);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), work.filePath(QStringLiteral("cache")));
    }
};

} // namespace

class TestCliThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void thumbnails_follow_a_rename_and_its_undo_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::newRow("followed") << true;
        QTest::newRow("--no-thumbnails leaves the cache") << false;
    }

    void thumbnails_follow_a_rename_and_its_undo()
    {
        QFETCH(bool, follow);
        const CachedTrip trip(QStringLiteral("Trip 2022 北京"));
        const QString &folder = trip.folder;
        const QStringList &old_paths = trip.old_paths;
        const ThumbnailCache &cache = trip.cache;
        const QProcessEnvironment &env = trip.env;
        const QStringList flag = follow ? QStringList() : QStringList { QStringLiteral("--no-thumbnails") };

        const CliRun renamed
            = run_cli_in(env, QStringList { "rename", "--yes" } + flag + QStringList { folder });
        QVERIFY2(renamed.exit_code == 0, renamed.err.constData());
        const QStringList new_paths = paths_in(folder, list_names(folder));
        QCOMPARE(new_paths.size(), 3);
        for (const QString &path : new_paths)
            QVERIFY2(!old_paths.contains(path), qPrintable(path));
        QCOMPARE(held(cache, new_paths).valid, follow ? 3 : 0);
        // Nothing is left under the old names that a reader would find stale.
        QCOMPARE(held(cache, old_paths).files, follow ? 0 : 6);

        const CliRun undone = run_cli_in(env, QStringList { "undo", "--yes", "--latest" } + flag);
        QVERIFY2(undone.exit_code == 0, undone.err.constData());
        QCOMPARE(paths_in(folder, list_names(folder)), old_paths);
        QCOMPARE(held(cache, old_paths).valid, 3);
        QCOMPARE(held(cache, new_paths).files, 0);
        QVERIFY(!renamed.err.contains("Thumbnails were not moved"));
        QVERIFY(!undone.err.contains("Thumbnails were not moved"));
    }

    void a_cache_that_cannot_follow_is_said_once_and_the_renames_stand()
    {
        const CachedTrip trip(QStringLiteral("photos"));
        const QString &folder = trip.folder;
        const ThumbnailCache &cache = trip.cache;
        const QProcessEnvironment &env = trip.env;

        // The names the rename will give, and under each a folder in the way of its thumbnail: no
        // thumbnail can be put there, whoever runs the test.
        const CliRun preview = run_cli_in(env, { "preview", "--json", folder });
        QCOMPARE(preview.exit_code, 0);
        QStringList new_paths;
        for (const QJsonValue row : QJsonDocument::fromJson(preview.out).object().value("rows").toArray())
            new_paths << QDir(folder).filePath(row.toObject().value("new").toString());
        QCOMPARE(new_paths.size(), 3);
        for (const QString &path : new_paths)
            write_file(
                cache.thumbnail_path(thumbnail_uri(path), ThumbnailSize::Normal) + QStringLiteral("/x"));

        const CliRun renamed = run_cli_in(env, { "rename", "--yes", folder });
        QVERIFY2(renamed.exit_code == 0, renamed.err.constData());
        QCOMPARE(paths_in(folder, list_names(folder)), new_paths);
        QCOMPARE(renamed.err.count("Thumbnails were not moved"), 1);
        // What could move, moved: the large ones had nothing in their way.
        for (const QString &path : new_paths) {
            const std::optional<CachedFile> known = cached_file(path, nullptr, nullptr);
            QVERIFY(known && !cache.read(*known, ThumbnailSize::Large).isNull());
        }
    }
};

QTEST_MAIN(TestCliThumbnails)
#include "test_cli_thumbnails.moc"
