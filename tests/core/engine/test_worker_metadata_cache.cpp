// The jobs with the metadata cache: the same preview rows whether the cache is cold, warm or off,
// and a rerun over files a rename moved reads nothing from ExifTool.
#include "engine/jobs.h"
#include "job_record.h"
#include "engine/safe_rename.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    bool ok = false;
    QStringList rows; // "original -> new"
    QStringList log;
    QStringList reads; // ExifTool starts that read files (the version check left out)
    int version_checks = 0; // ExifTool starts with "-ver"
    qsizetype cached = 0;
    qsizetype read = 0;
    qsizetype native = 0;
    QStringList cameras; // each previewed file's camera as its record names it: "name: make|model|serial"
};

// How a run reaches ExifTool: the real one behind a wrapper (as a user has it), none at all, and
// whether photos are read with ExifTool only.
struct Reading {
    bool exiftool_only = false;
    bool no_exiftool = false;
};

// Runs a preview (or a rename after `plan`'s preview) with the real ExifTool behind a wrapper that
// notes every start.
Run run_job(const QString &folder, const QString &cache_path, bool preview, int tz_offset_minutes = 0,
    const std::shared_ptr<const PreviewPlan> &plan = {},
    std::shared_ptr<const PreviewPlan> *plan_out = nullptr, Reading reading = {},
    ActionList *actions = nullptr, const std::optional<UndoInput> &undo = std::nullopt)
{
    const QString starts = QDir::temp().filePath(
        QStringLiteral("vellamorine-cache-starts-%1.log").arg(QCoreApplication::applicationPid()));
    QFile::remove(starts);
    const QString wrapper = write_script(QFileInfo(starts).absolutePath()
            + QStringLiteral("/vellamorine-cache-exiftool-%1").arg(QCoreApplication::applicationPid()),
        QStringLiteral("echo \"$*\" >> '%1'\nexec /usr/bin/exiftool \"$@\"").arg(starts));
    qputenv("RENAME_MEDIA_EXIFTOOL_PATH", wrapper.toUtf8());
    const QByteArray saved_path = qgetenv("PATH");
    if (reading.no_exiftool) {
        qputenv("RENAME_MEDIA_EXIFTOOL_PATH", "/nonexistent/exiftool");
        qputenv("PATH", "/nonexistent");
    }

    AppConfig config;
    config.exiftool_only = reading.exiftool_only;
    config.tz_offset_minutes = tz_offset_minutes;
    config.undo_log_prefix = QStringLiteral("cache_");
    config.use_metadata_cache = !cache_path.isEmpty();
    const JobTuning tuning { cache_path };
    Run run;
    JobRecord record;
    if (undo) {
        run.ok = run_undo({ *undo, config, tuning }, record).end.success;
    } else if (preview) {
        const PreviewResult result = run_preview({ { folder }, config, true, tuning }, record);
        run.ok = result.end.success;
        for (const PreviewRow &row : result.rows) {
            run.rows.append(row.original + QStringLiteral(" -> ") + row.new_name);
            if (row.record)
                run.cameras.append(QStringLiteral("%1: %2|%3|%4")
                                       .arg(QFileInfo(row.original).fileName(), row.record->make,
                                           row.record->model, row.record->serial));
        }
        run.cached = result.counts.cached;
        run.read = result.counts.read;
        run.native = result.counts.native;
        if (plan_out)
            *plan_out = result.plan;
    } else {
        const RenameResult result = run_rename({ { folder }, config, plan, tuning }, record);
        run.ok = result.end.success;
        run.cached = result.counts.cached;
        run.read = result.counts.read;
        run.native = result.counts.native;
        if (actions)
            *actions = result.actions;
    }
    run.log = record.log;
    qunsetenv("RENAME_MEDIA_EXIFTOOL_PATH");
    qputenv("PATH", saved_path);

    for (const QString &line : QString::fromUtf8(read_all(starts)).split(u'\n', Qt::SkipEmptyParts)) {
        if (line != QLatin1String("-ver"))
            run.reads.append(line);
        else
            ++run.version_checks;
    }
    return run;
}

// Every kind of file the passes treat apart: stills, a Live Photo (HEIC and MOV), a video with a
// length, panoramas by shape and by keyword, and undated files that go through the ExifTool
// fallback and then the dated-folder fallback.
QString make_mixed_folder(const QString &root)
{
    const QString folder = make_paris_folder(root);
    if (folder.isEmpty())
        return QString();
    const QString wide = make_image(folder + QStringLiteral("/IMG_0003.jpg"), QSize(300, 100));
    const QString tagged = make_image(folder + QStringLiteral("/IMG_0004.jpg"));
    make_image(folder + QStringLiteral("/old3.png"));
    const bool stamped = stamp_tags({ { wide,
                                          { "-DateTimeOriginal=2016:08:16 09:00:00", "-Make=Canon",
                                              "-Model=Canon EOS 5D", "-ExifIFD:SerialNumber=0123 " } },
        { tagged, { "-DateTimeOriginal=2016:08:16 09:30:00", "-Keywords=Panorama" } } });
    return stamped ? folder : QString();
}

} // namespace

class TestWorkerMetadataCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void same_rows_cold_warm_and_off_data();
    void same_rows_cold_warm_and_off();
    void rerun_after_rename_reads_nothing();
    void tag_edit_between_preview_and_rename_is_read_again();
    void exiftool_needed_only_for_what_it_reads_data();
    void exiftool_needed_only_for_what_it_reads();
    void edit_between_rename_and_cache_update_is_read_again();
    void preview_after_undo_reads_nothing();
    void plan_takes_identities_as_read_data();
    void plan_takes_identities_as_read();

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

void TestWorkerMetadataCache::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
    m_folder = make_mixed_folder(m_dir.filePath(QStringLiteral("mixed")));
    QVERIFY2(!m_folder.isEmpty(), "the shared camera files are needed for HEIC and MOV");
}

void TestWorkerMetadataCache::same_rows_cold_warm_and_off_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("exiftool_only");
    QTest::newRow("no offset") << 0 << false;
    // The offset is applied after the cache: a warm cache read with another offset gives that offset.
    QTest::newRow("offset of 90 minutes") << 90 << false;
    QTest::newRow("photos read with ExifTool only") << 0 << true;
}

void TestWorkerMetadataCache::same_rows_cold_warm_and_off()
{
    QFETCH(int, offset);
    QFETCH(bool, exiftool_only);
    const Reading reading { exiftool_only, false };
    const QString cache
        = m_dir.filePath(QStringLiteral("cache-%1-%2/metadata.sqlite").arg(offset).arg(exiftool_only));

    const Run off = run_job(m_folder, QString(), true, offset, {}, nullptr, reading);
    QVERIFY(off.ok);
    QCOMPARE(off.rows.size(), 8);
    QVERIFY(!off.reads.isEmpty());
    QVERIFY(!QFile::exists(cache));
    // The two dated JPEGs are read natively unless photos go to ExifTool only; the rows agree.
    QCOMPARE(off.native, exiftool_only ? 0 : 2);
    // The camera as read, also through the cache below.
    QVERIFY2(off.cameras.contains(QStringLiteral("IMG_0003.jpg: Canon|Canon EOS 5D|0123 ")),
        qPrintable(off.cameras.join(u'\n')));
    const Run reference = run_job(m_folder, QString(), true, offset, {}, nullptr, { true, false });
    QCOMPARE(off.rows, reference.rows);
    QCOMPARE(off.cameras, reference.cameras);

    // Cold with no offset, so the warm run below must apply its offset to what the cache holds.
    const Run cold = run_job(m_folder, cache, true, offset == 0 ? 0 : -offset, {}, nullptr, reading);
    QVERIFY(cold.ok);
    QCOMPARE(cold.cached, 0);
    QCOMPARE(cold.read + cold.native, 8);
    if (offset == 0)
        QCOMPARE(cold.rows, off.rows);

    const Run warm = run_job(m_folder, cache, true, offset, {}, nullptr, reading);
    QVERIFY(warm.ok);
    QCOMPARE(warm.rows, off.rows);
    QCOMPARE(warm.cameras, off.cameras);
    QCOMPARE(warm.cached, 8);
    QCOMPARE(warm.read + warm.native, 0);
    QCOMPARE(warm.reads, QStringList());
    QVERIFY(warm.log.contains(
        QStringLiteral("Metadata of 8 files came from the metadata cache, 0 were read with ExifTool.")));
}

void TestWorkerMetadataCache::exiftool_needed_only_for_what_it_reads_data()
{
    QTest::addColumn<bool>("undated");
    QTest::addColumn<bool>("exiftool_only");
    QTest::addColumn<bool>("no_exiftool");
    QTest::addColumn<bool>("ok");
    QTest::newRow("dated JPEGs, no ExifTool at all") << false << false << true << true;
    QTest::newRow("dated JPEGs, ExifTool only, none there") << false << true << true << false;
    QTest::newRow("an undated JPEG needs ExifTool, none there") << true << false << true << false;
    QTest::newRow("dated JPEGs, ExifTool there but never started") << false << false << false << true;
}

// A folder of stills the native reader answers needs no ExifTool, not even its version check; a
// file it defers (or the setting to read photos with ExifTool only) needs ExifTool, and without
// one the run fails with the usual message, renaming nothing.
void TestWorkerMetadataCache::exiftool_needed_only_for_what_it_reads()
{
    QFETCH(bool, undated);
    QFETCH(bool, exiftool_only);
    QFETCH(bool, no_exiftool);
    QFETCH(bool, ok);
    const QString folder = m_dir.filePath(QStringLiteral("needs/%1/Lyon").arg(QTest::currentDataTag()));
    make_stamped_jpegs(folder, 3, QDateTime(QDate(2022, 4, 5), QTime(11, 0), Qt::UTC), 60);
    if (undated)
        make_image(folder + QStringLiteral("/undated.jpg"));
    const QString cache
        = m_dir.filePath(QStringLiteral("cache-needs-%1/metadata.sqlite").arg(QTest::currentDataTag()));

    for (int round = 0; round < 2; ++round) {
        const Run run = run_job(folder, cache, true, 0, {}, nullptr, { exiftool_only, no_exiftool });
        QCOMPARE(run.ok, ok);
        if (!ok) {
            QVERIFY2(run.log.join(u'\n').contains(QStringLiteral("Error: ExifTool was not found.")),
                qPrintable(run.log.join(u'\n')));
            return;
        }
        QCOMPARE(run.rows.size(), 3);
        QCOMPARE(run.version_checks, 0);
        QCOMPARE(run.reads, QStringList());
        QCOMPARE(round == 0 ? run.native : run.cached, 3);
    }
}

void TestWorkerMetadataCache::rerun_after_rename_reads_nothing()
{
    const QString folder = make_mixed_folder(m_dir.filePath(QStringLiteral("renamed")));
    QVERIFY(!folder.isEmpty());
    const QString cache = m_dir.filePath(QStringLiteral("cache-renamed/metadata.sqlite"));
    std::shared_ptr<const PreviewPlan> plan;
    const Run preview = run_job(folder, cache, true, 0, {}, &plan);
    QVERIFY(preview.ok && plan);
    const QStringList before = list_names(folder);

    const Run rename = run_job(folder, cache, false, 0, plan);
    QVERIFY(rename.ok);
    QVERIFY(list_names(folder) != before);

    const Run rerun = run_job(folder, cache, true);
    QVERIFY(rerun.ok);
    QCOMPARE(rerun.reads, QStringList());
    QCOMPARE(rerun.cached, 8);
    // Every file already carries its planned name.
    for (const QString &row : rerun.rows) {
        const QStringList names = row.split(QStringLiteral(" -> "));
        QCOMPARE(names.first(), names.last());
    }
}

// A tag edit that keeps size and modification time, made after the preview filled the cache: the
// rename must not carry the old entry over to the new name.
void TestWorkerMetadataCache::tag_edit_between_preview_and_rename_is_read_again()
{
    const QString folder = m_dir.filePath(QStringLiteral("edited/Lyon"));
    const QStringList files
        = make_stamped_jpegs(folder, 3, QDateTime(QDate(2022, 4, 5), QTime(11, 0), Qt::UTC), 60);
    for (const QString &file : files)
        QCOMPARE(QProcess::execute(QStringLiteral("touch"), { "-m", "-d", "2022-04-05 12:00:00", file }), 0);
    const QString cache = m_dir.filePath(QStringLiteral("cache-edited/metadata.sqlite"));
    std::shared_ptr<const PreviewPlan> plan;
    QVERIFY(run_job(folder, cache, true, 0, {}, &plan).ok);

    QTest::qSleep(20); // past the file system's clock tick, so the status-change time moves
    QCOMPARE(
        QProcess::execute(QStringLiteral("exiftool"),
            { "-q", "-P", "-overwrite_original_in_place", "-DateTimeOriginal+=0:0:0 5:00:00", files.last() }),
        0);
    QVERIFY(run_job(folder, cache, false, 0, plan).ok);

    const Run cached = run_job(folder, cache, true);
    QCOMPARE(cached.read + cached.native, 1);
    QCOMPARE(cached.rows, run_job(folder, QString(), true).rows);
    QVERIFY2(cached.rows.last().contains(QStringLiteral("16.02.00")), qPrintable(cached.rows.join(u';')));
}

namespace {

// The file the seam below edits as soon as the rename has moved it to a name ending so.
QString g_edit_suffix;
bool g_edited = false;

void edit_after_rename(const QString &, const QString &dst, bool made)
{
    if (!made || g_edited || !dst.endsWith(g_edit_suffix))
        return;
    g_edited = true;
    QTest::qSleep(20); // past the file system's clock tick, so the status-change time moves
    // Same size, modification time kept: only the status-change time tells.
    QProcess::execute(QStringLiteral("exiftool"),
        { "-q", "-P", "-overwrite_original_in_place", "-DateTimeOriginal=2019:05:05 05:05:05", dst });
}

} // namespace

// A file rewritten in place while the run goes on, between its rename and the cache's update: the
// next preview reads it again and shows the new time.
void TestWorkerMetadataCache::edit_between_rename_and_cache_update_is_read_again()
{
    const QString folder = m_dir.filePath(QStringLiteral("inplace/Lyon"));
    const QStringList files
        = make_stamped_jpegs(folder, 4, QDateTime(QDate(2022, 4, 5), QTime(11, 0), Qt::UTC), 60);
    const QString cache = m_dir.filePath(QStringLiteral("cache-inplace/metadata.sqlite"));
    std::shared_ptr<const PreviewPlan> plan;
    QVERIFY(run_job(folder, cache, true, 0, {}, &plan).ok);

    g_edit_suffix = QStringLiteral("__IMG_0002.jpg");
    g_edited = false;
    engine::set_safe_rename_observer(edit_after_rename);
    const Run rename = run_job(folder, cache, false, 0, plan);
    engine::set_safe_rename_observer(nullptr);
    QVERIFY(rename.ok);
    QVERIFY(g_edited);

    const Run cached = run_job(folder, cache, true);
    QCOMPARE(cached.cached, 3);
    QCOMPARE(cached.read + cached.native, 1); // natively or with ExifTool: read again either way
    QCOMPARE(cached.rows, run_job(folder, QString(), true).rows);
    QVERIFY2(cached.rows.join(u';').contains(QStringLiteral("05.05.05")), qPrintable(cached.rows.join(u';')));
}

// An undo moves the entries back with the files: the preview right after it reads nothing.
void TestWorkerMetadataCache::preview_after_undo_reads_nothing()
{
    const QString folder = make_mixed_folder(m_dir.filePath(QStringLiteral("undone")));
    QVERIFY(!folder.isEmpty());
    const QString cache = m_dir.filePath(QStringLiteral("cache-undone/metadata.sqlite"));
    std::shared_ptr<const PreviewPlan> plan;
    const Run preview = run_job(folder, cache, true, 0, {}, &plan);
    QVERIFY(preview.ok);
    const QStringList before = list_names(folder);
    ActionList actions;
    QVERIFY(run_job(folder, cache, false, 0, plan, nullptr, {}, &actions).ok);
    QVERIFY(!actions.isEmpty());

    QVERIFY(run_job(folder, cache, false, 0, {}, nullptr, {}, nullptr, undo_input_from_pairs(actions)).ok);
    QCOMPARE(list_names(folder), before);

    const Run again = run_job(folder, cache, true);
    QCOMPARE(again.reads, QStringList());
    QCOMPARE(again.cached, 8);
    QCOMPARE(again.rows, preview.rows);
}

void TestWorkerMetadataCache::plan_takes_identities_as_read_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("exiftool_only");
    QTest::newRow("cache, stills read natively") << true << false;
    QTest::newRow("cache, ExifTool only") << true << true;
    QTest::newRow("no cache, stills read natively") << false << false;
}

// Each step names the device and inode of its own file (the run renames only that file), whichever
// reader gave its record: natively, ExifTool, its fallback, the cache cold and warm, or no cache.
void TestWorkerMetadataCache::plan_takes_identities_as_read()
{
    QFETCH(bool, cached);
    QFETCH(bool, exiftool_only);
    const QString cache = cached
        ? m_dir.filePath(QStringLiteral("cache-identities-%1/metadata.sqlite").arg(exiftool_only))
        : QString();
    for (int round = 0; round < (cached ? 2 : 1); ++round) {
        std::shared_ptr<const PreviewPlan> plan;
        const Run run = run_job(m_folder, cache, true, 0, {}, &plan, { exiftool_only, false });
        QVERIFY(run.ok);
        QVERIFY(plan);
        QCOMPARE(plan->ops.size(), 8);
        for (const RenameOp &op : std::as_const(plan->ops)) {
            const PathStatus status = path_status(op.src);
            QVERIFY2(status.kind == PathKind::File, qPrintable(op.src));
            QCOMPARE(op.src_device, status.identity.device);
            QCOMPARE(op.src_inode, status.identity.inode);
        }
    }
}

QTEST_GUILESS_MAIN(TestWorkerMetadataCache)
#include "test_worker_metadata_cache.moc"
