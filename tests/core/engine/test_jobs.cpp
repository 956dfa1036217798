/*
 * Runs preview, rename and undo jobs on photos and videos created in temporary folders, then
 * checks names on disk, the returned result and what the job reported on the way. A case builds
 * its folder, calls run_preview, run_rename or run_undo directly and reads the log, progress,
 * actions and undo log path from a JobRecord; one case goes through JobThread and its signals
 * instead. Where a rename follows a preview, the plan may be passed on in the request. Cases share
 * no folder, but environment variables are process-wide, so a case that changes them must put them
 * back.
 */
#include "engine/job_thread.h"
#include "job_record.h"
#include "media_fixtures.h"
#include "naming/rules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

namespace {

// The prefix is different in each test case, while a preview and the rename that reuses its plan
// are given the same one. A1 is the default because the expected names are mostly written in that
// layout.
AppConfig config_with(const QString &prefix, NameTemplate name_template = NameTemplate::A1)
{
    AppConfig config;
    config.undo_log_prefix = prefix;
    config.naming_template = name_template;
    return config;
}

// Writes the capture time into the image through ExifTool's -DateTimeOriginal argument, with
// colons in the date as Exif has them. A failing QVERIFY2 returns from this helper, not from its
// caller: the test is marked as failed but runs on.
void stamp(const QString &file, const QString &exif_date)
{
    QString error;
    QVERIFY2(stamp_tags({ { file, { QStringLiteral("-DateTimeOriginal=") + exif_date } } }, &error),
        qPrintable(error));
}

// Returns one entry per record of a JSON Lines log, so that tests can count records. The file ends
// in a newline, which split turns into an empty last entry: "a\nb\n" gives "a", "b" and "", and
// the loop drops the last. A file that can't be opened gives an empty list, which then fails the
// caller's size check.
QList<QByteArray> log_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// In the order of the plan's rows, not in name order: the files numbered 100 and 101 come before
// 001. A comparison with a folder listing needs a sorted copy. The last two are a Live Photo's
// still and video, which share the index 002 because they count as one shot.
const QStringList kParisNames = {
    "2016-08-16___100___Paris__old1.jpg",
    "2016-08-16___101___Paris__old2.jpg",
    "2016-08-16___001___Paris___08.00.00__IMG_0001.HEIC",
    "2016-08-16___002___Paris___08.05.00___LIVE__IMG_0002.HEIC",
    "2016-08-16___002___Paris___08.05.00___000005___LIVE__IMG_0002.MOV",
};

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestJobs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the first case, and a failure here skips the cases altogether. That
    // suits the corpus check: without the camera files, the HEIC and MOV cases could not build
    // their folders.
    void initTestCase()
    {
        // Comes first so that the home folder is already replaced when the first job runs.
        isolate_home();
        QVERIFY2(!corpus_dir().isEmpty(), "the shared camera files are needed for HEIC and MOV");
    }

    void preview_reports_rows_skipped_files_and_progress_data();
    void preview_reports_rows_skipped_files_and_progress();
    void selected_files_keep_no_plan();
    void preview_then_cached_rename_then_changed_template();
    void exiftool_fallback_runs_below_eighty_percent_data();
    void exiftool_fallback_runs_below_eighty_percent();
    void folder_without_media_fails();
    void skipped_report_suggests_folder_date();
    void stop_before_start_cancels();
    void stop_during_metadata_cancels();
    void stop_during_rename_then_undo_restores();
    void name_too_long_keeps_its_name();
    void undo_accepts_every_action_form_data();
    void undo_accepts_every_action_form();
    void names_that_are_not_utf8_are_reported_and_never_touched();
};

// The column name must match the QFETCH in the test, which looks the value up by that name and
// type.
void TestJobs::preview_reports_rows_skipped_files_and_progress_data()
{
    // A preview that only shows its rows (the command line's) lets its plan go as it makes them;
    // the rows must be the same.
    QTest::addColumn<bool>("keep_plan");
    QTest::newRow("plan kept for a rename") << true;
    QTest::newRow("plan let go") << false;
}

// Covers the three fates of a file in one folder: IMG_0001 gets a new name, the second file
// already has the right one, and IMG_0003 has no capture time and is skipped.
void TestJobs::preview_reports_rows_skipped_files_and_progress()
{
    QFETCH(bool, keep_plan);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Trip"));
    const QString first = make_image(folder + QStringLiteral("/IMG_0001.jpg"));
    // This name has to be exactly what the plan would give: the file is stamped 09:00, one hour
    // after IMG_0001, so it is the second shot of the day (002) in folder Trip. Change either
    // stamp or the folder name and this row becomes a rename.
    const QString named
        = make_image(folder + QStringLiteral("/2016-08-16___002___Trip___09.00.00__IMG_0002.jpg"));
    const QString undated = make_image(folder + QStringLiteral("/IMG_0003.jpg"));
    stamp(first, QStringLiteral("2016:08:16 08:00:00"));
    stamp(named, QStringLiteral("2016:08:16 09:00:00"));

    PreviewRequest request { { folder }, config_with("t1_") };
    request.keep_plan = keep_plan;
    JobRecord record;
    const PreviewResult result = run_preview(request, record);
    QCOMPARE(result.end.outcome, QStringLiteral("Completed"));
    QVERIFY(result.end.success);

    const PreviewRows &rows = result.rows;
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).original, QStringLiteral("IMG_0001.jpg"));
    QCOMPARE(rows.at(0).new_name, QStringLiteral("2016-08-16___001___Trip___08.00.00__IMG_0001.jpg"));
    // Already named as planned: the row shows it unchanged.
    QCOMPARE(rows.at(1).new_name, rows.at(1).original);
    // Each row carries its record, its folder and its own unit.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(rows.at(i).folder, QDir::toNativeSeparators(folder));
        QVERIFY(rows.at(i).record);
        QCOMPARE(QFileInfo(rows.at(i).record->path).fileName(), rows.at(i).original);
        QCOMPARE(rows.at(i).unit_id, i);
        QCOMPARE(rows.at(i).role, UnitRole::Media);
    }

    // Neither the image nor the folder name Trip gives a date, so no fallback can help this file.
    QCOMPARE(result.skipped, (SkippedFiles { { undated, QStringLiteral("missing capture time") } }));
    // indexOf gives -1 for a missing line. Requiring fallback >= 0 and report > fallback therefore
    // proves that both lines exist and that the fallback was announced before the final report.
    const qsizetype fallback
        = record.log.indexOf("Capture time metadata is missing in 1 file: starting fallback processing...");
    const qsizetype report = record.log.indexOf("Skipped 1 file due to missing capture time metadata:");
    QVERIFY(fallback >= 0 && report > fallback);
    QCOMPARE(record.log.at(report + 1), QStringLiteral("  Folder: ") + folder);
    QCOMPARE(record.log.at(report + 2), QStringLiteral("    file skipped: ") + undated);
    // The tip about folder dates needs a date in the folder name to suggest, and Trip has none.
    // skipped_report_suggests_folder_date covers the opposite case.
    QVERIFY(!record.has_line_starting(QStringLiteral("  Tip:")));

    // Rows raise the bar from 95 to 100, the last row reporting 100. A value is sent once: each
    // report wakes the window's thread.
    QVERIFY(std::is_sorted(record.progress.begin(), record.progress.end()));
    // adjacent_find returns end() when no two neighbours are equal. Together with the sorted check
    // above, this means that the progress values strictly increase.
    QVERIFY(std::adjacent_find(record.progress.begin(), record.progress.end()) == record.progress.end());
    QCOMPARE(record.events.last(), QStringLiteral("progress:100"));

    QCOMPARE(bool(result.plan), keep_plan);
    if (keep_plan) {
        // The undated file is not part of the plan's count: total_files is 2, made up of one
        // rename and one file that needs no action, although the folder holds three.
        QCOMPARE(result.plan->ops.size(), 1);
        QCOMPARE(result.plan->total_files, 2);
        QCOMPARE(result.plan->no_action_count, 1);
    }
    QCOMPARE(list_names(folder).size(), 3); // a preview renames nothing
    QVERIFY(record.undo_log.isEmpty());
}

// Passing files instead of their folder still gives rows, but no plan to reuse. The request leaves
// keep_plan at its default, the same as the folder preview in the next case, which does get a
// plan; the difference comes from the selection alone.
void TestJobs::selected_files_keep_no_plan()
{
    QTemporaryDir dir;
    const QStringList files = make_stamped_jpegs(
        dir.filePath(QStringLiteral("Sel")), 2, QDateTime(QDate(2020, 1, 2), QTime(10, 0)));
    JobRecord record;
    const PreviewResult result = run_preview({ files, config_with("t2_") }, record);
    QCOMPARE(result.end.outcome, QStringLiteral("Completed"));
    QCOMPARE(result.rows.size(), 2);
    QVERIFY(!result.plan);
}

// Follows one folder through three jobs: a preview, a rename that uses its plan, and a second
// rename with another template that has to ignore it. The third job works on the names the second
// one left behind.
void TestJobs::preview_then_cached_rename_then_changed_template()
{
    QTemporaryDir dir;
    const QString folder = make_paris_folder(dir.path());
    QVERIFY(!folder.isEmpty());

    JobRecord previewed;
    const PreviewResult preview = run_preview({ { folder }, config_with("t3_") }, previewed);
    QCOMPARE(preview.end.outcome, QStringLiteral("Completed"));
    QStringList planned;
    for (const PreviewRow &row : preview.rows)
        planned.append(row.new_name);
    QCOMPARE(planned, kParisNames);
    // The Live Photo's still and video are one unit of the plan: one shot.
    const QList<int> units { 0, 1, 2, 3, 3 };
    const QList<UnitRole> roles { UnitRole::Media, UnitRole::Media, UnitRole::Media, UnitRole::ShotMember,
        UnitRole::ShotMember };
    for (int i = 0; i < preview.rows.size(); ++i) {
        QCOMPARE(preview.rows.at(i).unit_id, units.at(i));
        QCOMPARE(preview.rows.at(i).role, roles.at(i));
    }
    QVERIFY(previewed.has_line(QStringLiteral("Processing date: 20160816")));
    QVERIFY(preview.plan);

    // The cached plan needs no ExifTool: hide it completely for the rename.
    const QByteArray saved_path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    qputenv("RENAME_MEDIA_EXIFTOOL_PATH", "/nonexistent/exiftool");
    JobRecord renamed;
    const RenameResult rename = run_rename({ { folder }, config_with("t3_"), preview.plan }, renamed);
    // Restored before the first check on the result. A failing QCOMPARE returns at once, and would
    // otherwise leave the following cases without ExifTool.
    qputenv("PATH", saved_path);
    qunsetenv("RENAME_MEDIA_EXIFTOOL_PATH");
    QCOMPARE(rename.end.outcome, QStringLiteral("Completed"));
    QVERIFY(renamed.has_line(QStringLiteral("Using cached preview plan: 5 files, 5 renames")));
    // "Found " starts the line that announces metadata reading, so its absence shows that the
    // folder was not read again.
    QVERIFY(!renamed.has_line_starting(QStringLiteral("Found ")));
    QVERIFY(renamed.has_line(QStringLiteral("Total processed: 5, renamed: 5")));
    QStringList expected = kParisNames;
    // The listing is in name order, so the plan-order names are sorted before the two are
    // compared.
    expected.sort();
    QCOMPARE(list_names(folder), expected);

    // Each step is reported as it is made, after the log exists; the log is complete and closed.
    QCOMPARE(renamed.actions.size(), 5);
    // The result and the live reports must agree step by step, in the same order.
    QCOMPARE(rename.actions, renamed.actions);
    QCOMPARE(rename.moves.size(), 5);
    QCOMPARE(
        rename.moves.first(), (PathMove { renamed.actions.first().first, renamed.actions.first().second }));
    QCOMPARE(renamed.events.indexOf("undo_log_ready") < renamed.events.indexOf("rename_action"), true);
    const QList<QByteArray> lines = log_lines(renamed.undo_log);
    QCOMPARE(lines.size(), 7); // the run record, five steps, the closing record
    // Compared byte for byte, so the order of the keys and the spaces after colons and commas are
    // part of the expected format.
    QCOMPARE(lines.last(),
        QByteArray("{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 5, \"type\": \"meta\"}"));
    QCOMPARE(rename.undo_log_path, renamed.undo_log);

    // Another template: the old plan no longer fits, so the folder is read again.
    JobRecord reread;
    const RenameResult again
        = run_rename({ { folder }, config_with("t3b_", NameTemplate::A3), preview.plan }, reread);
    QCOMPARE(again.end.outcome, QStringLiteral("Completed"));
    QVERIFY(!reread.has_line_starting(QStringLiteral("Using cached preview plan")));
    QVERIFY(reread.has_line(QStringLiteral("Found 5 media files. Extracting metadata...")));
    QVERIFY(reread.has_line(QStringLiteral("Unique files after deduplication: 5")));
    QVERIFY(reread.has_line(QStringLiteral("  20160816: 5 files")));
    // A3 puts the folder before the index, where A1 had 2016-08-16___001___Paris. The file already
    // had its A1 name at this point, and the new name still ends in the plain IMG_0001.HEIC: the
    // old prefix is replaced, not wrapped in a second one.
    QVERIFY(
        list_names(folder).contains(QStringLiteral("2016-08-16___Paris___001___08.00.00__IMG_0001.HEIC")));
}

// The two rows lie on either side of the limit, at 90 and 70 percent of files with a capture time.
void TestJobs::exiftool_fallback_runs_below_eighty_percent_data()
{
    QTest::addColumn<int>("stamped");
    QTest::addColumn<bool>("fallback_pass");
    QTest::newRow("9 of 10: folder-date fallback only") << 9 << false;
    QTest::newRow("7 of 10: ExifTool fallback too") << 7 << true;
}

void TestJobs::exiftool_fallback_runs_below_eighty_percent()
{
    QFETCH(int, stamped);
    QFETCH(bool, fallback_pass);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Mixed"));
    QList<TagStamp> stamps;
    for (int i = 0; i < 10; ++i) {
        // The index is padded to four digits, giving IMG_0000.jpg to IMG_0009.jpg.
        const QString file
            = make_image(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        // The first files get a date, one minute apart, and the rest stay undated. With 7 stamped,
        // the last date is 10:06 and files 7, 8 and 9 have none. Collecting the stamps first lets
        // one stamp_tags call write them together.
        if (i < stamped)
            stamps.append({ file,
                { QStringLiteral("-DateTimeOriginal=2021:03:04 10:%1:00")
                        .arg(i, 2, 10, QLatin1Char('0')) } });
    }
    QVERIFY(stamp_tags(stamps));

    PreviewRequest request { { folder }, config_with("t4_") };
    request.tuning.exiftool_parallel_batches = 1;
    JobRecord record;
    const PreviewResult result = run_preview(request, record);
    // The fallback finds nothing in the undated files either, so in both data rows the preview
    // shows just the stamped ones.
    QCOMPARE(result.rows.size(), stamped);
    // Also checks the wording for one and for several: "1 file" with 9 stamped, "3 files" with 7.
    QVERIFY(record.has_line(
        QStringLiteral("Capture time metadata is missing in %1 %2: starting fallback processing...")
            .arg(10 - stamped)
            .arg(10 - stamped == 1 ? QStringLiteral("file") : QStringLiteral("files"))));
    // The ExifTool fallback reports progress inside its own range, between reading (85) and rows (95).
    const bool in_fallback_range
        = std::any_of(record.progress.begin(), record.progress.end(), [](int v) { return v > 85 && v < 95; });
    QCOMPARE(in_fallback_range, fallback_pass);
}

// The folder isn't empty, but nothing in it counts: a hidden image, a text file, and an image with
// a normal name inside a hidden folder. The run must fail before it opens an undo log.
void TestJobs::folder_without_media_fails()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Nothing"));
    make_image(folder + QStringLiteral("/.hidden.jpg"));
    write_file(folder + QStringLiteral("/notes.txt"));
    make_image(folder + QStringLiteral("/.cache/inside.jpg"));
    JobRecord record;
    const RenameResult result = run_rename({ { folder }, config_with("t5_") }, record);
    QVERIFY(!result.end.success);
    QCOMPARE(result.end.outcome, QStringLiteral("Failed"));
    QCOMPARE(result.end.errors, QStringList { QStringLiteral("No supported media files found.") });
    QVERIFY(record.has_line(QStringLiteral("No supported media files found.")));
    QVERIFY(record.undo_log.isEmpty());
}

void TestJobs::skipped_report_suggests_folder_date()
{
    QTemporaryDir dir;
    // A date followed by a single underscore is not taken as a folder date, so the image stays
    // undated and the preview fails. The tip then shows the form with three underscores that would
    // work.
    const QString folder = dir.filePath(QStringLiteral("20160816_Paris"));
    const QString undated = make_image(folder + QStringLiteral("/scan.jpg"));
    JobRecord record;
    const PreviewResult result = run_preview({ { folder }, config_with("t6_") }, record);
    QCOMPARE(result.end.outcome, QStringLiteral("Failed"));
    QVERIFY(record.has_line(QStringLiteral("No files with valid metadata were found.")));
    const qsizetype report = record.log.indexOf("Skipped 1 file due to missing capture time metadata:");
    QVERIFY(report >= 0);
    // Takes the four lines right after the heading, so nothing may come between them. The tip's
    // two adjacent string literals form one line.
    QCOMPARE(record.log.mid(report + 1, 4),
        (QStringList { QStringLiteral("  Folder: ") + folder, QStringLiteral("    file skipped: ") + undated,
            "  Tip: To rename these files using folder-date fallback, rename the folder to use "
            "triple underscores:",
            "    Example: 20160816_Paris  →  20160816___Paris" }));
}

void TestJobs::stop_before_start_cancels()
{
    // On its thread, as the window and the command line run it: every report, then the end with
    // its result.
    JobThread job(PreviewRequest { { QDir::tempPath() } });
    // Asked for before start(), so the request must still hold once the thread runs; a start that
    // cleared it would go on to preview the whole temporary folder.
    job.request_stop();
    QStringList log;
    // Empty until the signal is delivered, which tells a missing result from one with default
    // values.
    std::optional<PreviewResult> result;
    // Passing the job as context makes the lambda run in the thread the job object belongs to,
    // which is this one, so the plain list needs no lock.
    QObject::connect(
        &job, &JobThread::log_event, &job, [&log](const LogEvent &event) { log << event.text(); });
    QObject::connect(&job, &JobThread::preview_finished, &job, [&](const PreviewResult &r) { result = r; });
    job.start();
    QVERIFY(job.wait(60000));
    // wait() blocks without handling events, so signals queued for this thread are delivered while
    // QTRY_VERIFY runs the event loop. Checking the result directly after wait() would find it
    // empty.
    QTRY_VERIFY(result.has_value());
    QCOMPARE(log, QStringList { "Operation cancelled." });
    QCOMPARE(result->end.outcome, QStringLiteral("Cancelled"));
    QVERIFY(result->end.cancelled);
    QVERIFY(!result->end.success);
}

// Stops from inside the job's own log callback, at the line that announces metadata reading. No
// file may have been renamed by then, which the empty action list and the unchanged first name
// confirm.
void TestJobs::stop_during_metadata_cancels()
{
    QTemporaryDir dir;
    make_stamped_jpegs(dir.filePath(QStringLiteral("Big")), 40, QDateTime(QDate(2019, 5, 6), QTime(7, 0)));
    JobRecord record;
    // Stop as soon as the metadata reader reports anything.
    record.on_event = [&record](const LogEvent &event) {
        if (event.text().startsWith(QLatin1String("Found ")))
            record.stop();
    };
    const RenameResult result
        = run_rename({ { dir.filePath(QStringLiteral("Big")) }, config_with("t7_") }, record);
    QCOMPARE(result.end.outcome, QStringLiteral("Cancelled"));
    QVERIFY(record.actions.isEmpty());
    QCOMPARE(list_names(dir.filePath(QStringLiteral("Big"))).first(), QStringLiteral("IMG_0001.jpg"));
}

// Stops a run of 20 files after five steps, then undoes those five and expects the original
// listing. This holds only if a stopped run reports exactly the steps it made.
void TestJobs::stop_during_rename_then_undo_restores()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Stop"));
    make_stamped_jpegs(folder, 20, QDateTime(QDate(2018, 2, 3), QTime(9, 0)));
    const QStringList before = list_names(folder);

    JobRecord record;
    record.on_step = [&record](const QString &, const QString &) {
        // The count already includes the step being reported: the stop is asked for in the fifth
        // report, and no sixth step may follow.
        if (record.actions.size() == 5)
            record.stop();
    };
    const RenameResult result = run_rename({ { folder }, config_with("t8_") }, record);
    QCOMPARE(result.end.outcome, QStringLiteral("Cancelled"));
    QCOMPARE(record.actions.size(), 5);
    QCOMPARE(result.actions, record.actions);
    QVERIFY(list_names(folder) != before);
    // Every performed step is in the closed log.
    const QList<QByteArray> lines = log_lines(record.undo_log);
    // The run record, five steps and the closing record. A stopped run closes its log like a
    // finished one, but adds "stopped": true.
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines.last().contains("\"rolled_back\": false, \"ops_count\": 5, \"stopped\": true"));

    JobRecord undone;
    const UndoResult undo = run_undo({ undo_input_from_pairs(record.actions) }, undone);
    QCOMPARE(undo.end.outcome, QStringLiteral("Recovery completed"));
    QCOMPARE(list_names(folder), before);
    // The moves follow the files back, last step first.
    QCOMPARE(undo.moves.size(), 5);
    // The last rename is undone first, with its two paths swapped, so the first move leads from
    // that step's new path to its old one.
    QCOMPARE(undo.moves.first(), (PathMove { record.actions.last().second, record.actions.last().first }));
}

// A new name longer than the file system holds would fail the whole run: that file keeps its name
// and is reported with the reason, the rest is renamed.
void TestJobs::name_too_long_keeps_its_name()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Long"));
    make_stamped_jpegs(root + QStringLiteral("/Lyon"), 3, QDateTime(QDate(2017, 7, 1), QTime(8, 0)));
    // A folder label this long makes the new name longer than 255 bytes.
    const QString long_folder = root + QLatin1Char('/') + QString(240, u'L');
    const QString doomed = make_image(long_folder + QStringLiteral("/IMG_0099.jpg"));
    stamp(doomed, QStringLiteral("2017:07:01 09:00:00"));

    JobRecord previewed;
    const PreviewResult preview = run_preview({ { root }, config_with("t9_") }, previewed);
    const SkippedEntries skipped { { doomed, QStringLiteral("new name too long for the file system") } };
    QCOMPARE(preview.skipped_entries, skipped);
    QCOMPARE(preview.skipped, skipped);
    QVERIFY(previewed.has_line(
        QStringLiteral("⚠️ Skipped: new name too long for the file system: ") + doomed));

    JobRecord record;
    // The plan brings its skipped file along, so a rename that uses it must still report that
    // file, not just leave it alone.
    const RenameResult result = run_rename({ { root }, config_with("t9_"), preview.plan }, record);
    QCOMPARE(result.end.outcome, QStringLiteral("Completed"));
    QCOMPARE(result.skipped, skipped);
    QVERIFY(QFile::exists(doomed));
    QCOMPARE(record.actions.size(), 3);
    QVERIFY(!list_names(root + QStringLiteral("/Lyon")).contains(QStringLiteral("IMG_0001.jpg")));
}

void TestJobs::undo_accepts_every_action_form_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("pair") << "pair";
    QTest::newRow("old_path/new_path") << "old_path";
    QTest::newRow("from/to") << "from";
    QTest::newRow("sequence") << "sequence";
    QTest::newRow("log file") << "log";
}

// Renames one file by hand, describes that step in the form of the current data row, and expects
// undo to bring the old path back. The folder name is not ASCII, so the paths must survive each
// form unharmed, the JSON text included.
void TestJobs::undo_accepts_every_action_form()
{
    QFETCH(QString, form);
    QTemporaryDir dir;
    const QString old_path = write_file(dir.filePath(QStringLiteral("北京/IMG_1.jpg")));
    const QString new_path
        = dir.filePath(QStringLiteral("北京/2020-01-01___001___北京___10.00.00__IMG_1.jpg"));
    QVERIFY(QFile::rename(old_path, new_path));

    UndoInput input;
    if (form == QLatin1String("pair")) {
        input = undo_input_from_pairs({ { old_path, new_path } });
    } else if (form == QLatin1String("old_path")) {
        input = QVariantList { QVariantMap { { "old_path", old_path }, { "new_path", new_path } } };
    } else if (form == QLatin1String("from")) {
        input = QVariantList { QVariantMap { { "from", old_path }, { "to", new_path } } };
    } else if (form == QLatin1String("sequence")) {
        // The first two entries are the old and the new path; the third is there to show that
        // further entries don't matter.
        input = QVariantList { QVariant(QStringList { old_path, new_path, QStringLiteral("extra") }) };
    } else {
        // The two-argument arg() replaces both markers in one pass, so a path that happened to
        // contain %2 would not be filled in again. The closing record is part of the log, but it
        // is not a step to undo.
        const QString log = write_file(dir.filePath(QStringLiteral("undo.jsonl")),
            QStringLiteral(
                "{\"type\": \"rename\", \"old\": \"%1\", \"new\": \"%2\"}\n"
                "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 1, \"type\": \"meta\"}\n")
                .arg(old_path, new_path)
                .toUtf8());
        // A plain string is taken as the path of a log file, where a list holds the steps
        // themselves.
        input = log;
    }
    JobRecord record;
    const UndoResult result = run_undo({ input }, record);
    QCOMPARE(result.end.outcome, QStringLiteral("Recovery completed"));
    QVERIFY(QFile::exists(old_path));
    QVERIFY(!QFile::exists(new_path));
    QCOMPARE(record.progress.last(), 100);
}

// Puts one photo under a readable name and under two names that can't be decoded, so that the name
// is the sole reason for the different treatment. Preview and rename must handle the first and
// report the others without changing them.
void TestJobs::names_that_are_not_utf8_are_reported_and_never_touched()
{
    QTemporaryDir dir;
    QTemporaryDir lonely_dir;
    // Runs on every way out, including a failed check. It is declared after both temporary folders
    // and so is destroyed before them, which removes the undecodable names before the folders
    // delete themselves.
    const auto cleanup = qScopeGuard([&] {
        remove_names_not_utf8(dir.path());
        remove_names_not_utf8(lonely_dir.path());
    });
    const QString folder = dir.filePath(QStringLiteral("Lyon"));
    const QStringList dated = make_stamped_jpegs(folder, 1, QDateTime(QDate(2021, 3, 4), QTime(9, 0)));
    QVERIFY(QFile::rename(dated.first(), folder + QStringLiteral("/cafe.jpg")));
    const QByteArray photo = read_all(folder + QStringLiteral("/cafe.jpg"));
    // The same dated photo under a Latin-1 name, and in a folder with a Latin-1 name.
    const QByteArray root = QFile::encodeName(folder);
    // Built as bytes, because a QString could not carry these names to the disk unchanged. A \x
    // escape takes in as many hex digits as follow: here "." and "s" end it, but a letter from a
    // to f would become part of the number.
    const QList<QByteArray> raw_files = { root + "/caf\xe9.jpg", root + "/D\xfcsseldorf/IMG_7.jpg" };
    for (const QByteArray &raw : raw_files)
        QVERIFY(write_raw_file(raw, photo));
    // A byte that can't be decoded is shown as \x and two capital hex digits. The order is that of
    // a sorted list, where "D" comes before "c", and it must match the sorted paths below.
    const QStringList shown
        = { folder + QStringLiteral("/D\\xFCsseldorf/IMG_7.jpg"), folder + QStringLiteral("/caf\\xE9.jpg") };

    JobRecord previewed;
    const PreviewResult preview = run_preview({ { folder }, config_with("t20_") }, previewed);
    QCOMPARE(preview.end.outcome, QStringLiteral("Completed"));
    QCOMPARE(preview.rows.size(), 1);
    QCOMPARE(preview.rows.first().original, QStringLiteral("cafe.jpg"));
    // The window's file list and preview export take them from here, with their reason.
    QStringList skipped;
    for (const SkippedFile &file : preview.skipped) {
        QCOMPARE(file.reason, QStringLiteral("name is not valid UTF-8"));
        skipped.append(file.path);
    }
    skipped.sort();
    QCOMPARE(skipped, shown);
    const qsizetype report = previewed.log.indexOf(
        QStringLiteral("⚠️ Skipped 2 files: name is not valid UTF-8 (left untouched)"));
    QVERIFY(report >= 0);
    QVERIFY(previewed.has_line(QStringLiteral("    file skipped (name is not valid UTF-8): ") + shown.at(1)));
    QVERIFY(previewed.has_line(QStringLiteral("  Folder: ") + folder + QStringLiteral("/D\\xFCsseldorf")));

    // A rename that collects again leaves them exactly as they were.
    JobRecord renamed;
    // No plan is passed this time, so the job has to collect the files itself and meets the bad
    // names again.
    const RenameResult rename = run_rename({ { folder }, config_with("t20_") }, renamed);
    QCOMPARE(rename.end.outcome, QStringLiteral("Completed"));
    QCOMPARE(renamed.actions.size(), 1);
    QCOMPARE(renamed.actions.first().first, folder + QStringLiteral("/cafe.jpg"));
    // Reading the same raw path and finding the same bytes shows that neither the name nor the
    // content changed.
    for (const QByteArray &raw : raw_files)
        QCOMPARE(read_raw_file(raw), std::optional<QByteArray>(photo));

    // Nothing but such names: the user is still told before the run fails.
    QVERIFY(write_raw_file(QFile::encodeName(lonely_dir.path()) + "/\xe9t\xe9.jpg"));
    JobRecord failed;
    const PreviewResult nothing = run_preview({ { lonely_dir.path() }, config_with("t20_") }, failed);
    QCOMPARE(nothing.end.outcome, QStringLiteral("Failed"));
    QVERIFY(
        failed.has_line(QStringLiteral("⚠️ Skipped 1 file: name is not valid UTF-8 (left untouched)")));
    QVERIFY(failed.has_line(QStringLiteral("No supported media files found.")));
}

// Provides main() with a QCoreApplication, which is enough for the event loop the thread case
// needs. The .moc include below is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestJobs)
#include "test_jobs.moc"
