#include "engine/rename_worker.h"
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

// Everything a worker reported, gathered on the test's thread as the window would receive it.
class WorkerRecord : public QObject
{
public:
    QStringList log;
    QStringList events; // signal names in arrival order, "progress:N" for progress
    QList<int> progress;
    PreviewRows rows;
    ActionList actions;
    QString undo_log;
    std::optional<std::pair<bool, QString>> rollback;
    int finished_count = 0;
    bool ok = false;
    QString outcome;

    void attach(RenameWorker *worker)
    {
        connect(worker, &RenameWorker::log_event, this, [this](const LogEvent &line_event) {
            const QString line = line_event.text();
            log.append(line);
        });
        connect(worker, &RenameWorker::progress_updated, this, [this](int value) {
            progress.append(value);
            events.append(QStringLiteral("progress:%1").arg(value));
        });
        connect(worker, &RenameWorker::preview_ready, this, [this](const PreviewRows &r) {
            rows = r;
            events.append(QStringLiteral("preview_ready"));
        });
        connect(worker, &RenameWorker::rename_action, this, [this](const QString &o, const QString &n) {
            actions.append({o, n});
            events.append(QStringLiteral("rename_action"));
        });
        connect(worker, &RenameWorker::undo_log_ready, this, [this](const QString &path) {
            undo_log = path;
            events.append(QStringLiteral("undo_log_ready"));
        });
        connect(worker, &RenameWorker::rollback_performed, this, [this](bool success, const QString &message) {
            rollback = std::make_pair(success, message);
            events.append(QStringLiteral("rollback_performed"));
        });
        connect(worker, &RenameWorker::finished, this, [this](bool success, const QString &message) {
            ++finished_count;
            ok = success;
            outcome = message;
            events.append(QStringLiteral("finished"));
        });
    }

    bool has_line(const QString &line) const { return log.contains(line); }
    bool has_line_starting(const QString &start) const
    {
        return std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(start); });
    }
};

bool run_worker(RenameWorker &worker, WorkerRecord &record)
{
    record.attach(&worker);
    worker.start();
    if (!worker.wait(180000))
        return false;
    QCoreApplication::processEvents(); // deliver the queued reports
    QCoreApplication::processEvents();
    return record.finished_count == 1 && record.events.last() == QLatin1String("finished");
}

AppConfig config_with(const QString &prefix, const QString &template_id = QStringLiteral("A1"))
{
    AppConfig config;
    config.undo_log_prefix = prefix;
    config.naming_template_id = template_id;
    return config;
}

void stamp(const QString &file, const QString &exif_date)
{
    QString error;
    QVERIFY2(stamp_tags({{file, {QStringLiteral("-DateTimeOriginal=") + exif_date}}}, &error), qPrintable(error));
}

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

const QStringList kParisNames = {
    "2016-08-16___100___Paris__old1.jpg",
    "2016-08-16___101___Paris__old2.jpg",
    "2016-08-16___001___Paris___08.00.00__IMG_0001.HEIC",
    "2016-08-16___002___Paris___08.05.00___LIVE__IMG_0002.HEIC",
    "2016-08-16___002___Paris___08.05.00___000005___LIVE__IMG_0002.MOV",
};

} // namespace

class TestRenameWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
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

void TestRenameWorker::preview_reports_rows_skipped_files_and_progress_data()
{
    // A preview that only shows its rows (the command line's) lets its plan go as it makes them;
    // the rows must be the same.
    QTest::addColumn<bool>("keep_plan");
    QTest::newRow("plan kept for a rename") << true;
    QTest::newRow("plan let go") << false;
}

void TestRenameWorker::preview_reports_rows_skipped_files_and_progress()
{
    QFETCH(bool, keep_plan);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Trip"));
    const QString first = make_image(folder + QStringLiteral("/IMG_0001.jpg"));
    const QString named = make_image(folder + QStringLiteral("/2016-08-16___002___Trip___09.00.00__IMG_0002.jpg"));
    const QString undated = make_image(folder + QStringLiteral("/IMG_0003.jpg"));
    stamp(first, QStringLiteral("2016:08:16 08:00:00"));
    stamp(named, QStringLiteral("2016:08:16 09:00:00"));

    RenameWorker worker({folder}, true, std::nullopt, QStringLiteral("all"), config_with("t1_"));
    worker.keep_preview_plan = keep_plan;
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QCOMPARE(record.outcome, QStringLiteral("Completed"));
    QVERIFY(record.ok);

    QCOMPARE(record.rows.size(), 2);
    QCOMPARE(record.rows.at(0).original, QStringLiteral("IMG_0001.jpg"));
    QCOMPARE(record.rows.at(0).new_name, QStringLiteral("2016-08-16___001___Trip___08.00.00__IMG_0001.jpg"));
    // Already named as planned: the row shows it unchanged.
    QCOMPARE(record.rows.at(1).new_name, record.rows.at(1).original);

    QCOMPARE(worker.skipped_missing_capture_time_paths, QStringList{undated});
    const qsizetype fallback = record.log.indexOf(
        "Capture time metadata is missing in 1 file: starting fallback processing...");
    const qsizetype report = record.log.indexOf("Skipped 1 file due to missing capture time metadata:");
    QVERIFY(fallback >= 0 && report > fallback);
    QCOMPARE(record.log.at(report + 1), QStringLiteral("  Folder: ") + folder);
    QCOMPARE(record.log.at(report + 2), QStringLiteral("    file skipped: ") + undated);
    QVERIFY(!record.has_line_starting(QStringLiteral("  Tip:")));

    // Rows raise the bar from 95 to 100, and the last row reports 100 before the rows arrive. A
    // value is sent once: each signal wakes the window's thread.
    QVERIFY(std::is_sorted(record.progress.begin(), record.progress.end()));
    QVERIFY(std::adjacent_find(record.progress.begin(), record.progress.end()) == record.progress.end());
    const qsizetype ready = record.events.indexOf("preview_ready");
    QVERIFY(ready > 0);
    QCOMPARE(record.events.at(ready - 1), QStringLiteral("progress:100"));

    QCOMPARE(worker.preview_plan_cache.has_value(), keep_plan);
    if (keep_plan) {
        QCOMPARE(worker.preview_plan_cache->ops.size(), 1);
        QCOMPARE(worker.preview_plan_cache->total_files, 2);
        QCOMPARE(worker.preview_plan_cache->no_action_count, 1);
    }
    QCOMPARE(worker.preview_records.size(), 2);
    QCOMPARE(list_names(folder).size(), 3); // a preview renames nothing
    QVERIFY(worker.undo_log_path.isEmpty());
}

void TestRenameWorker::selected_files_keep_no_plan()
{
    QTemporaryDir dir;
    const QStringList files = make_stamped_jpegs(dir.filePath(QStringLiteral("Sel")), 2,
                                                 QDateTime(QDate(2020, 1, 2), QTime(10, 0)));
    RenameWorker worker(files, true, std::nullopt, QStringLiteral("all"), config_with("t2_"));
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QCOMPARE(record.outcome, QStringLiteral("Completed"));
    QCOMPARE(record.rows.size(), 2);
    QVERIFY(!worker.preview_plan_cache.has_value());
}

void TestRenameWorker::preview_then_cached_rename_then_changed_template()
{
    QTemporaryDir dir;
    const QString folder = make_paris_folder(dir.path());
    QVERIFY(!folder.isEmpty());

    RenameWorker preview({folder}, true, std::nullopt, QStringLiteral("all"), config_with("t3_"));
    WorkerRecord previewed;
    QVERIFY(run_worker(preview, previewed));
    QCOMPARE(previewed.outcome, QStringLiteral("Completed"));
    QStringList planned;
    for (const PreviewRow &row : previewed.rows)
        planned.append(row.new_name);
    QCOMPARE(planned, kParisNames);
    QVERIFY(previewed.has_line(QStringLiteral("Processing date: 20160816")));
    QVERIFY(preview.preview_plan_cache.has_value());

    // The cached plan needs no ExifTool: hide it completely for the rename.
    const QByteArray saved_path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    qputenv("RENAME_MEDIA_EXIFTOOL_PATH", "/nonexistent/exiftool");
    RenameWorker rename({folder}, false, std::nullopt, QStringLiteral("all"), config_with("t3_"));
    rename.preview_plan_cache = preview.preview_plan_cache;
    WorkerRecord renamed;
    const bool ran = run_worker(rename, renamed);
    qputenv("PATH", saved_path);
    qunsetenv("RENAME_MEDIA_EXIFTOOL_PATH");
    QVERIFY(ran);
    QCOMPARE(renamed.outcome, QStringLiteral("Completed"));
    QVERIFY(renamed.has_line(QStringLiteral("Using cached preview plan: 5 files, 5 renames")));
    QVERIFY(!renamed.has_line_starting(QStringLiteral("Found ")));
    QVERIFY(renamed.has_line(QStringLiteral("Total processed: 5, renamed: 5")));
    QStringList expected = kParisNames;
    expected.sort();
    QCOMPARE(list_names(folder), expected);

    // Reports reach the window before the run's end; the log is complete and closed.
    QCOMPARE(renamed.actions.size(), 5);
    QCOMPARE(renamed.events.indexOf("undo_log_ready") < renamed.events.indexOf("rename_action"), true);
    const QList<QByteArray> lines = log_lines(renamed.undo_log);
    QCOMPARE(lines.size(), 7); // the run record, five steps, the closing record
    QCOMPARE(lines.last(), QByteArray("{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 5, \"type\": \"meta\"}"));
    QCOMPARE(rename.undo_log_path, renamed.undo_log);

    // Another template: the old plan no longer fits, so the folder is read again.
    RenameWorker again({folder}, false, std::nullopt, QStringLiteral("all"), config_with("t3b_", "A3"));
    again.preview_plan_cache = preview.preview_plan_cache;
    WorkerRecord reread;
    QVERIFY(run_worker(again, reread));
    QCOMPARE(reread.outcome, QStringLiteral("Completed"));
    QVERIFY(!reread.has_line_starting(QStringLiteral("Using cached preview plan")));
    QVERIFY(reread.has_line(QStringLiteral("Found 5 media files. Extracting metadata...")));
    QVERIFY(reread.has_line(QStringLiteral("Unique files after deduplication: 5")));
    QVERIFY(reread.has_line(QStringLiteral("  20160816: 5 files")));
    QVERIFY(list_names(folder).contains(QStringLiteral("2016-08-16___Paris___001___08.00.00__IMG_0001.HEIC")));
}

void TestRenameWorker::exiftool_fallback_runs_below_eighty_percent_data()
{
    QTest::addColumn<int>("stamped");
    QTest::addColumn<bool>("fallback_pass");
    QTest::newRow("9 of 10: folder-date fallback only") << 9 << false;
    QTest::newRow("7 of 10: ExifTool fallback too") << 7 << true;
}

void TestRenameWorker::exiftool_fallback_runs_below_eighty_percent()
{
    QFETCH(int, stamped);
    QFETCH(bool, fallback_pass);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Mixed"));
    QList<TagStamp> stamps;
    for (int i = 0; i < 10; ++i) {
        const QString file = make_image(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (i < stamped)
            stamps.append({file, {QStringLiteral("-DateTimeOriginal=2021:03:04 10:%1:00").arg(i, 2, 10, QLatin1Char('0'))}});
    }
    QVERIFY(stamp_tags(stamps));

    RenameWorker worker({folder}, true, std::nullopt, QStringLiteral("all"), config_with("t4_"));
    worker.exiftool_parallel_batches = 1;
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QCOMPARE(record.rows.size(), stamped);
    QVERIFY(record.has_line(
        QStringLiteral("Capture time metadata is missing in %1 %2: starting fallback processing...")
            .arg(10 - stamped)
            .arg(10 - stamped == 1 ? QStringLiteral("file") : QStringLiteral("files"))));
    // The ExifTool fallback reports progress inside its own range, between reading (85) and rows (95).
    const bool in_fallback_range = std::any_of(record.progress.begin(), record.progress.end(),
                                               [](int v) { return v > 85 && v < 95; });
    QCOMPARE(in_fallback_range, fallback_pass);
}

void TestRenameWorker::folder_without_media_fails()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Nothing"));
    make_image(folder + QStringLiteral("/.hidden.jpg"));
    write_file(folder + QStringLiteral("/notes.txt"));
    make_image(folder + QStringLiteral("/.cache/inside.jpg"));
    RenameWorker worker({folder}, false, std::nullopt, QStringLiteral("all"), config_with("t5_"));
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QVERIFY(!record.ok);
    QCOMPARE(record.outcome, QStringLiteral("Failed"));
    QVERIFY(record.has_line(QStringLiteral("No supported media files found.")));
    QVERIFY(record.undo_log.isEmpty());
}

void TestRenameWorker::skipped_report_suggests_folder_date()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("20160816_Paris"));
    const QString undated = make_image(folder + QStringLiteral("/scan.jpg"));
    RenameWorker worker({folder}, true, std::nullopt, QStringLiteral("all"), config_with("t6_"));
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QCOMPARE(record.outcome, QStringLiteral("Failed"));
    QVERIFY(record.has_line(QStringLiteral("No files with valid metadata were found.")));
    const qsizetype report = record.log.indexOf("Skipped 1 file due to missing capture time metadata:");
    QVERIFY(report >= 0);
    QCOMPARE(record.log.mid(report + 1, 4),
             (QStringList{QStringLiteral("  Folder: ") + folder, QStringLiteral("    file skipped: ") + undated,
                          "  Tip: To rename these files using folder-date fallback, rename the folder to use "
                          "triple underscores:",
                          "    Example: 20160816_Paris  →  20160816___Paris"}));
}

void TestRenameWorker::stop_before_start_cancels()
{
    RenameWorker worker({QDir::tempPath()}, true);
    worker.request_stop();
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QCOMPARE(record.log, QStringList{"Operation cancelled."});
    QCOMPARE(record.outcome, QStringLiteral("Cancelled"));
    QVERIFY(!record.ok);
}

void TestRenameWorker::stop_during_metadata_cancels()
{
    QTemporaryDir dir;
    make_stamped_jpegs(dir.filePath(QStringLiteral("Big")), 40, QDateTime(QDate(2019, 5, 6), QTime(7, 0)));
    RenameWorker worker({dir.filePath(QStringLiteral("Big"))}, false, std::nullopt, QStringLiteral("all"),
                        config_with("t7_"));
    // Stop as soon as the metadata reader reports anything.
    connect(
        &worker, &RenameWorker::log_event, &worker,
        [&worker](const LogEvent &line_event) {
            const QString line = line_event.text();
            if (line.startsWith(QLatin1String("Found ")))
                worker.request_stop();
        },
        Qt::DirectConnection);
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QCOMPARE(record.outcome, QStringLiteral("Cancelled"));
    QVERIFY(record.actions.isEmpty());
    QCOMPARE(list_names(dir.filePath(QStringLiteral("Big"))).first(), QStringLiteral("IMG_0001.jpg"));
}

void TestRenameWorker::stop_during_rename_then_undo_restores()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Stop"));
    make_stamped_jpegs(folder, 20, QDateTime(QDate(2018, 2, 3), QTime(9, 0)));
    const QStringList before = list_names(folder);

    RenameWorker worker({folder}, false, std::nullopt, QStringLiteral("all"), config_with("t8_"));
    int steps = 0;
    connect(&worker, &RenameWorker::rename_action, &worker, [&worker, &steps] {
        if (++steps == 5)
            worker.request_stop();
    }, Qt::DirectConnection);
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QCOMPARE(record.outcome, QStringLiteral("Cancelled"));
    QCOMPARE(record.actions.size(), 5);
    QCOMPARE(worker.rename_actions, record.actions);
    QVERIFY(list_names(folder) != before);
    // Every performed step is in the closed log.
    const QList<QByteArray> lines = log_lines(record.undo_log);
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines.last().contains("\"rolled_back\": false, \"ops_count\": 5, \"stopped\": true"));

    RenameWorker undo({}, false, RenameWorker::undo_input_from_pairs(record.actions));
    WorkerRecord undone;
    QVERIFY(run_worker(undo, undone));
    QCOMPARE(undone.outcome, QStringLiteral("Recovery completed"));
    QCOMPARE(list_names(folder), before);
}

// A new name longer than the file system holds would fail the whole run: that file keeps its name
// and is reported with the reason, the rest is renamed.
void TestRenameWorker::name_too_long_keeps_its_name()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Long"));
    make_stamped_jpegs(root + QStringLiteral("/Lyon"), 3, QDateTime(QDate(2017, 7, 1), QTime(8, 0)));
    // A folder label this long makes the new name longer than 255 bytes.
    const QString long_folder = root + QLatin1Char('/') + QString(240, u'L');
    const QString doomed = make_image(long_folder + QStringLiteral("/IMG_0099.jpg"));
    stamp(doomed, QStringLiteral("2017:07:01 09:00:00"));

    RenameWorker preview({root}, true, std::nullopt, QStringLiteral("all"), config_with("t9_"));
    WorkerRecord previewed;
    QVERIFY(run_worker(preview, previewed));
    const SkippedEntries skipped{{doomed, QStringLiteral("new name too long for the file system")}};
    QCOMPARE(preview.skipped_entries, skipped);
    QVERIFY(previewed.has_line(QStringLiteral("⚠️ Skipped: new name too long for the file system: ") + doomed));

    RenameWorker worker({root}, false, std::nullopt, QStringLiteral("all"), config_with("t9_"));
    worker.preview_plan_cache = preview.preview_plan_cache;
    WorkerRecord record;
    QVERIFY(run_worker(worker, record));
    QCOMPARE(record.outcome, QStringLiteral("Completed"));
    QCOMPARE(worker.skipped_entries, skipped);
    QVERIFY(QFile::exists(doomed));
    QCOMPARE(record.actions.size(), 3);
    QVERIFY(!list_names(root + QStringLiteral("/Lyon")).contains(QStringLiteral("IMG_0001.jpg")));
}

void TestRenameWorker::undo_accepts_every_action_form_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("pair") << "pair";
    QTest::newRow("old_path/new_path") << "old_path";
    QTest::newRow("from/to") << "from";
    QTest::newRow("sequence") << "sequence";
    QTest::newRow("log file") << "log";
}

void TestRenameWorker::undo_accepts_every_action_form()
{
    QFETCH(QString, form);
    QTemporaryDir dir;
    const QString old_path = write_file(dir.filePath(QStringLiteral("北京/IMG_1.jpg")));
    const QString new_path = dir.filePath(QStringLiteral("北京/2020-01-01___001___北京___10.00.00__IMG_1.jpg"));
    QVERIFY(QFile::rename(old_path, new_path));

    UndoInput input;
    if (form == QLatin1String("pair")) {
        input = RenameWorker::undo_input_from_pairs({{old_path, new_path}});
    } else if (form == QLatin1String("old_path")) {
        input = QVariantList{QVariantMap{{"old_path", old_path}, {"new_path", new_path}}};
    } else if (form == QLatin1String("from")) {
        input = QVariantList{QVariantMap{{"from", old_path}, {"to", new_path}}};
    } else if (form == QLatin1String("sequence")) {
        input = QVariantList{QVariant(QStringList{old_path, new_path, QStringLiteral("extra")})};
    } else {
        const QString log = write_file(
            dir.filePath(QStringLiteral("undo.jsonl")),
            QStringLiteral("{\"type\": \"rename\", \"old\": \"%1\", \"new\": \"%2\"}\n"
                           "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 1, \"type\": \"meta\"}\n")
                .arg(old_path, new_path)
                .toUtf8());
        input = log;
    }
    RenameWorker undo({}, false, input);
    WorkerRecord record;
    QVERIFY(run_worker(undo, record));
    QCOMPARE(record.outcome, QStringLiteral("Recovery completed"));
    QVERIFY(QFile::exists(old_path));
    QVERIFY(!QFile::exists(new_path));
    QCOMPARE(record.progress.last(), 100);
}

void TestRenameWorker::names_that_are_not_utf8_are_reported_and_never_touched()
{
    QTemporaryDir dir;
    QTemporaryDir lonely_dir;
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
    const QList<QByteArray> raw_files = {root + "/caf\xe9.jpg", root + "/D\xfcsseldorf/IMG_7.jpg"};
    for (const QByteArray &raw : raw_files)
        QVERIFY(write_raw_file(raw, photo));
    const QStringList shown = {folder + QStringLiteral("/D\\xFCsseldorf/IMG_7.jpg"),
                               folder + QStringLiteral("/caf\\xE9.jpg")};

    RenameWorker preview({folder}, true, std::nullopt, QStringLiteral("all"), config_with("t20_"));
    WorkerRecord previewed;
    QVERIFY(run_worker(preview, previewed));
    QCOMPARE(previewed.outcome, QStringLiteral("Completed"));
    QCOMPARE(previewed.rows.size(), 1);
    QCOMPARE(previewed.rows.first().original, QStringLiteral("cafe.jpg"));
    QStringList skipped = preview.skipped_invalid_name_paths;
    skipped.sort();
    QCOMPARE(skipped, shown);
    QVERIFY(preview.skipped_missing_capture_time_paths.isEmpty());
    // The window's file list and preview export take them from here, with their reason.
    SkippedFiles expected_skipped;
    for (const QString &path : preview.skipped_invalid_name_paths)
        expected_skipped.append({path, QStringLiteral("name is not valid UTF-8")});
    QCOMPARE(preview.skipped_files(), expected_skipped);
    const qsizetype report
        = previewed.log.indexOf(QStringLiteral("⚠️ Skipped 2 files: name is not valid UTF-8 (left untouched)"));
    QVERIFY(report >= 0);
    QVERIFY(previewed.has_line(QStringLiteral("    file skipped (name is not valid UTF-8): ") + shown.at(1)));
    QVERIFY(previewed.has_line(QStringLiteral("  Folder: ") + folder + QStringLiteral("/D\\xFCsseldorf")));

    // A rename that collects again leaves them exactly as they were.
    RenameWorker rename({folder}, false, std::nullopt, QStringLiteral("all"), config_with("t20_"));
    WorkerRecord renamed;
    QVERIFY(run_worker(rename, renamed));
    QCOMPARE(renamed.outcome, QStringLiteral("Completed"));
    QCOMPARE(renamed.actions.size(), 1);
    QCOMPARE(renamed.actions.first().first, folder + QStringLiteral("/cafe.jpg"));
    for (const QByteArray &raw : raw_files)
        QCOMPARE(read_raw_file(raw), std::optional<QByteArray>(photo));

    // Nothing but such names: the user is still told before the run fails.
    QVERIFY(write_raw_file(QFile::encodeName(lonely_dir.path()) + "/\xe9t\xe9.jpg"));
    RenameWorker nothing({lonely_dir.path()}, true, std::nullopt, QStringLiteral("all"), config_with("t20_"));
    WorkerRecord failed;
    QVERIFY(run_worker(nothing, failed));
    QCOMPARE(failed.outcome, QStringLiteral("Failed"));
    QVERIFY(failed.has_line(QStringLiteral("⚠️ Skipped 1 file: name is not valid UTF-8 (left untouched)")));
    QVERIFY(failed.has_line(QStringLiteral("No supported media files found.")));
}

QTEST_GUILESS_MAIN(TestRenameWorker)
#include "test_rename_worker.moc"
