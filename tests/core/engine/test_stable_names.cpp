// Running the program again over a folder it renamed before must plan no rename at all: the names it
// wrote carry their original part, which a later run reads back instead of nesting the whole name.
#include "engine/jobs.h"
#include "job_record.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

PreviewResult preview(const QStringList &inputs, const AppConfig &config)
{
    JobRecord record;
    return run_preview({ inputs, config }, record);
}

RenameResult rename(const QStringList &inputs, const AppConfig &config)
{
    JobRecord record;
    return run_rename({ inputs, config }, record);
}

AppConfig config_for(const QString &template_id, int digits, int tz_offset_minutes)
{
    AppConfig config;
    config.naming_template = parse_name_template(template_id).value();
    config.daily_index_digits = digits;
    config.tz_offset_minutes = tz_offset_minutes;
    config.undo_log_prefix = QStringLiteral("stable_");
    return config;
}

// A small library: camera names and free names, a Live Photo pair, a panorama, a video with a
// duration, a file dated only by its folder, and a folder label that looks like a camera token.
bool make_library(const QString &root)
{
    const QString paris = root + QStringLiteral("/Paris___Eiffel_Tower");
    const QString trip = root + QStringLiteral("/20200101___R2_Trip");
    const QString lyon = root + QStringLiteral("/Lyon");
    const QString camera = make_image(paris + QStringLiteral("/IMG_1001.jpg"));
    const QString free_name = make_image(paris + QStringLiteral("/FujiFilm DS-7 (2).jpg"));
    const QString panorama = make_image(paris + QStringLiteral("/Beach.jpg"), QSize(600, 200));
    const QString still = copy_corpus_file(QStringLiteral("metadata-extractor-images/cheers_1440x960.heic"),
                                           paris + QStringLiteral("/IMG_0002.HEIC"));
    const QString video = copy_corpus_file(QStringLiteral("exiftool/QuickTime.mov"), paris + QStringLiteral("/IMG_0002.MOV"));
    const QString clip = copy_corpus_file(QStringLiteral("exiftool/QuickTime.mov"), paris + QStringLiteral("/clip.mov"));
    const QString trip_camera = make_image(trip + QStringLiteral("/IMG_3001.jpg"));
    const QString trip_free = make_image(trip + QStringLiteral("/holiday.jpg"));
    make_image(trip + QStringLiteral("/scan 0001.jpg")); // no capture time: dated by its folder
    const QString note = make_image(lyon + QStringLiteral("/note.jpg"));
    if (still.isEmpty() || video.isEmpty() || clip.isEmpty())
        return false;
    return stamp_tags({{camera, {"-DateTimeOriginal=2016:08:16 08:22:31"}},
                       {free_name, {"-DateTimeOriginal=2016:08:16 08:25:00"}},
                       {still, {"-DateTimeOriginal=2016:08:16 08:30:05"}},
                       {video, {"-QuickTime:CreateDate=2016:08:16 08:30:05"}},
                       {panorama, {"-DateTimeOriginal=2016:08:16 09:05:10"}},
                       {clip, {"-QuickTime:CreateDate=2016:08:16 10:15:00"}},
                       {trip_camera, {"-DateTimeOriginal=2020:01:01 10:00:00"}},
                       {trip_free, {"-DateTimeOriginal=2020:01:01 10:05:00"}},
                       {note, {"-DateTimeOriginal=2016:08:17 09:00:00"}}});
}

// The one name in a folder that ends with the given text; empty when there is none or several.
QString name_ending(const QString &folder, const QString &end)
{
    QStringList found;
    for (const QString &name : list_names(folder)) {
        if (name.endsWith(end))
            found.append(name);
    }
    return found.size() == 1 ? found.first() : QString();
}

} // namespace

class TestStableNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY2(!corpus_dir().isEmpty(), "the shared camera files are needed for HEIC and MOV");
    }

    void second_run_plans_no_rename_data();
    void second_run_plans_no_rename();
    void camera_number_survives_a_second_run_data();
    void camera_number_survives_a_second_run();
};

void TestStableNames::second_run_plans_no_rename_data()
{
    QTest::addColumn<QString>("template_id");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("tz_offset");

    QTest::newRow("A1, width 3") << "A1" << 3 << 0;
    QTest::newRow("A1, width 1, +2 h") << "A1" << 1 << 120;
    QTest::newRow("A2, width 3, -5:30 h") << "A2" << 3 << -330;
    QTest::newRow("A2, width 1") << "A2" << 1 << 0;
    QTest::newRow("A3, width 3, +9 h") << "A3" << 3 << 540;
    QTest::newRow("A3, width 1, -1 h") << "A3" << 1 << -60;
}

void TestStableNames::second_run_plans_no_rename()
{
    QFETCH(QString, template_id);
    QFETCH(int, digits);
    QFETCH(int, tz_offset);
    const AppConfig config = config_for(template_id, digits, tz_offset);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("Library"));
    QVERIFY(make_library(root));
    const QString paris = root + QStringLiteral("/Paris___Eiffel_Tower");
    const QString trip = root + QStringLiteral("/20200101___R2_Trip");
    const QString lyon = root + QStringLiteral("/Lyon");

    // A file outside the plan (it has no capture time) holds the name note.jpg would take, so the
    // rename gives note.jpg a conflict name.
    const PreviewResult first_look = preview({ root }, config);
    QVERIFY(first_look.end.success);
    const PreviewRows &planned = first_look.rows;
    QString note_target;
    for (const PreviewRow &row : std::as_const(planned)) {
        if (row.original == QLatin1String("note.jpg"))
            note_target = row.new_name;
    }
    QVERIFY(note_target.endsWith(QLatin1String("__note.jpg")));
    const QString holder = make_image(lyon + QLatin1Char('/') + note_target);

    const RenameResult renamed = rename({ root }, config);
    QVERIFY(renamed.end.success);
    QCOMPARE(renamed.actions.size(), 10);

    // The first run produced every kind of name the second one must read back.
    const QString conflict_copy = note_target.chopped(4) + QStringLiteral("__DUP1.jpg");
    QCOMPARE(list_names(lyon), QStringList({note_target, conflict_copy}));
    QVERIFY(name_ending(paris, QStringLiteral("__IMG_0002.HEIC")).contains(QStringLiteral("___LIVE")));
    QVERIFY(name_ending(paris, QStringLiteral("__IMG_0002.MOV")).contains(QStringLiteral("___000005___LIVE")));
    QVERIFY(name_ending(paris, QStringLiteral("__clip.mov")).contains(QStringLiteral("___000005")));
    QVERIFY(name_ending(paris, QStringLiteral("__Beach.jpg")).contains(QStringLiteral("___PANO")));
    QVERIFY(!name_ending(paris, QStringLiteral("__FujiFilm-DS-7-2.jpg")).isEmpty());
    QVERIFY(name_ending(trip, QStringLiteral("__IMG_3001.jpg")).contains(QStringLiteral("___R2_Trip___")));
    QVERIFY(!name_ending(trip, QStringLiteral("__holiday.jpg")).isEmpty());
    const QString folder_dated = name_ending(trip, QStringLiteral("__scan-0001.jpg"));
    QCOMPARE(folder_dated.count(u'.'), 1); // dated by its folder: no time part

    const PreviewResult second_look = preview({ root }, config);
    QVERIFY(second_look.end.success);
    const PreviewRows &again = second_look.rows;
    QCOMPARE(again.size(), 10);
    QStringList changed;
    for (const PreviewRow &row : std::as_const(again)) {
        if (row.new_name != row.original)
            changed.append(row.original + QStringLiteral(" -> ") + row.new_name);
    }
    QCOMPARE(changed, QStringList());
    QVERIFY(second_look.plan);
    QVERIFY(second_look.plan->ops.isEmpty());
    QCOMPARE(second_look.skipped, (SkippedFiles { { holder, QStringLiteral("missing capture time") } }));
}

void TestStableNames::camera_number_survives_a_second_run_data()
{
    QTest::addColumn<QString>("template_id");
    QTest::addColumn<bool>("timed"); // false: no capture time, dated by the folder
    QTest::addColumn<QString>("camera_name");
    QTest::addColumn<bool>("conflict"); // a file outside the selection holds the planned name
    QTest::addColumn<QString>("renamed");

    // The folder's labels look like camera tokens (R2, C3): a token read out of the body finds them.
    const struct {
        const char *id;
        const char *timed_body;
        const char *dated_body;
    } templates[] = {
        { "A1", "2016-08-18___001___R2D2___C3PO___00.51.20", "2016-08-18___001___R2D2___C3PO" },
        { "A2", "2016-08-18___001___R2D2___00.51.20___C3PO", "2016-08-18___001___R2D2___C3PO" },
        { "A3", "2016-08-18___R2D2___001___C3PO___00.51.20", "2016-08-18___R2D2___001___C3PO" },
    };
    for (const auto &t : templates) {
        for (const bool timed : { true, false }) {
            const QString body = QString::fromLatin1(timed ? t.timed_body : t.dated_body);
            const QString row = QStringLiteral("%1, %2, ").arg(t.id, timed ? "time" : "no time");
            QTest::newRow(qPrintable(row + "_DSC0166"))
                << t.id << timed << "_DSC0166.JPG" << false << body + "___DSC0166.JPG";
            QTest::newRow(qPrintable(row + "DSC_0042"))
                << t.id << timed << "DSC_0042.JPG" << false << body + "__DSC_0042.JPG";
            QTest::newRow(qPrintable(row + "__DUP1"))
                << t.id << timed << "_DSC0166.JPG" << true << body + "___DSC0166__DUP1.JPG";
        }
    }
}

void TestStableNames::camera_number_survives_a_second_run()
{
    QFETCH(QString, template_id);
    QFETCH(bool, timed);
    QFETCH(QString, camera_name);
    QFETCH(bool, conflict);
    QFETCH(QString, renamed);
    const AppConfig config = config_for(template_id, 3, 0);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("20160818___R2D2___C3PO"));
    const QString file = make_image(folder + QLatin1Char('/') + camera_name);
    if (timed)
        QVERIFY(stamp_tags({ { file, { "-DateTimeOriginal=2016:08:18 00:51:20" } } }));
    if (conflict) {
        // The holder is not selected, so the rename finds its name taken on disk.
        make_image(folder + QLatin1Char('/') + renamed.section(QStringLiteral("__DUP1"), 0, 0) + ".JPG");
    }

    const QString target = folder + QLatin1Char('/') + renamed;
    const RenameResult first = rename({ file }, config);
    QVERIFY(first.end.success);
    QCOMPARE(first.actions, ActionList({ { file, target } }));
    QVERIFY(QFileInfo::exists(target));

    const PreviewResult second_look = preview({ target }, config);
    QVERIFY(second_look.end.success);
    const PreviewRows &rows = second_look.rows;
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().original, renamed);
    QCOMPARE(rows.first().new_name, renamed);

    const QStringList before = list_names(folder);
    const RenameResult second = rename({ target }, config);
    QVERIFY(second.end.success);
    QCOMPARE(second.actions, ActionList());
    QCOMPARE(list_names(folder), before);
}

QTEST_GUILESS_MAIN(TestStableNames)
#include "test_stable_names.moc"
