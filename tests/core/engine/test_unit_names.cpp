// A unit's names with the real ExifTool, from preview to rename: a file and its sidecars take one
// "__DUP" name when a leftover holds one of theirs, and a unit whose names do not all fit keeps
// them all, listed as skipped, while the rest of the folder is renamed.
#include "engine/planner.h"
#include "engine/jobs.h"
#include "naming/rules.h"

#include "job_record.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    bool ok = false;
    PreviewRows rows;
    QStringList log;
    SkippedEntries skipped;
    ActionList actions;
    bool rolled_back = false;
    std::shared_ptr<const PreviewPlan> plan;
};

Run run_job(const QString &folder, bool preview, const std::shared_ptr<const PreviewPlan> &plan = {})
{
    AppConfig config;
    config.undo_log_prefix = QStringLiteral("units_");
    config.use_metadata_cache = false;
    JobRecord record;
    Run run;
    if (preview) {
        const PreviewResult result = run_preview({ { folder }, config }, record);
        run.ok = result.end.success;
        run.rows = result.rows;
        run.skipped = result.skipped_entries;
        run.plan = result.plan;
    } else {
        const RenameResult result = run_rename({ { folder }, config, plan }, record);
        run.ok = result.end.success;
        // The files the plan left alone, without those that have no capture time.
        for (const SkippedFile &file : result.skipped) {
            if (file.reason != QLatin1String(SKIP_REASON_MISSING_CAPTURE_TIME))
                run.skipped.append(file);
        }
        run.actions = result.actions;
        run.rolled_back = result.rolled_back;
    }
    run.log = record.log;
    return run;
}

// "original -> new" of every row.
QStringList row_texts(const PreviewRows &rows)
{
    QStringList texts;
    for (const PreviewRow &row : rows)
        texts << row.original + QStringLiteral(" -> ") + row.new_name;
    return texts;
}

QString new_name_of(const PreviewRows &rows, const QString &original)
{
    for (const PreviewRow &row : rows) {
        if (row.original == original)
            return row.new_name;
    }
    return QString();
}

// The name with "__DUP<n>" after the stem `stem` it begins with.
QString with_dup(const QString &name, const QString &stem, int n)
{
    return stem + QStringLiteral("__DUP%1").arg(n) + name.mid(stem.size());
}

} // namespace

class TestUnitNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void taken_sidecar_target_data()
    {
        QTest::addColumn<QString>("sidecar"); // the photo X.JPG's sidecar
        QTest::addColumn<QList<int>>("leftovers"); // sidecar names taken: 0 as planned, n with __DUP<n>
        QTest::addColumn<int>("dup");

        QTest::newRow("stem form") << QStringLiteral("X.xmp") << QList<int> { 0 } << 1;
        QTest::newRow("name form") << QStringLiteral("X.JPG.xmp") << QList<int> { 0 } << 1;
        QTest::newRow("stem form, __DUP1 taken too") << QStringLiteral("X.xmp") << QList<int> { 0, 1 } << 2;
        QTest::newRow("name form, only __DUP1 taken") << QStringLiteral("X.JPG.xmp") << QList<int> { 1 } << 0;
    }

    // A leftover sidecar holds the name the photo's sidecar would take: the photo and its sidecar
    // move together to the first "__DUP" free for both, the preview shows it, and the leftover
    // never pairs with the photo.
    void taken_sidecar_target()
    {
        QFETCH(QString, sidecar);
        QFETCH(QList<int>, leftovers);
        QFETCH(int, dup);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("20200101___trip"));
        const QString photo = make_image(folder + QStringLiteral("/X.JPG"));
        QVERIFY(stamp_tags({ { photo, { "-DateTimeOriginal=2020:01:01 10:00:00" } } }));
        write_file(folder + u'/' + sidecar, "edits of X");

        const Run first = run_job(folder, true);
        QVERIFY(first.ok);
        const QString planned_photo = new_name_of(first.rows, QStringLiteral("X.JPG"));
        const QString planned_sidecar = new_name_of(first.rows, sidecar);
        const QString stem = naming::split_ext(planned_photo).first;
        QVERIFY2(planned_sidecar.startsWith(stem), qPrintable(row_texts(first.rows).join(u';')));
        for (int n : leftovers)
            write_file(folder + u'/' + (n == 0 ? planned_sidecar : with_dup(planned_sidecar, stem, n)),
                "another photo's edits");

        const Run preview = run_job(folder, true);
        QVERIFY(preview.ok);
        const QString photo_name = dup == 0 ? planned_photo : with_dup(planned_photo, stem, dup);
        const QString sidecar_name = dup == 0 ? planned_sidecar : with_dup(planned_sidecar, stem, dup);
        QCOMPARE(row_texts(preview.rows),
            QStringList({ QStringLiteral("X.JPG -> ") + photo_name,
                sidecar + QStringLiteral(" -> ") + sidecar_name }));

        const Run renamed = run_job(folder, false, preview.plan);
        QVERIFY(renamed.ok);
        QCOMPARE(read_all(folder + u'/' + sidecar_name), QByteArray("edits of X"));
        QVERIFY(QFile::exists(folder + u'/' + photo_name));
        for (int n : leftovers) {
            const QString name = n == 0 ? planned_sidecar : with_dup(planned_sidecar, stem, n);
            QCOMPARE(read_all(folder + u'/' + name), QByteArray("another photo's edits"));
        }
        QCOMPARE(list_names(folder).size(), 2 + leftovers.size());
    }

    void too_long_name_skips_the_unit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("name-form sidecar of a photo") << QStringLiteral("sidecar");
        QTest::newRow("video of a Live Photo") << QStringLiteral("live");
    }

    // A unit whose names do not all fit keeps every name and is listed with the reason; it reads
    // as no row at all (never "unchanged"), and the rest of the folder is renamed without a rollback.
    void too_long_name_skips_the_unit()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString folder = make_paris_folder(dir.filePath(QStringLiteral("units")));
        QVERIFY2(!folder.isEmpty(), "the shared camera files are needed for HEIC and MOV");
        const QString probe_stem = QString(100, u'a');
        QStringList unit; // the unit's files, the member whose name is too long last
        if (kind == QLatin1String("sidecar")) {
            const QString photo = make_image(folder + u'/' + probe_stem + QStringLiteral(".jpg"));
            QVERIFY(stamp_tags({ { photo, { "-DateTimeOriginal=2016:08:16 09:00:00" } } }));
            unit = QStringList { probe_stem + QStringLiteral(".jpg") };
        } else {
            for (const QString &extension : { QStringLiteral(".HEIC"), QStringLiteral(".MOV") }) {
                QVERIFY(QFile::rename(folder + QStringLiteral("/IMG_0002") + extension,
                    folder + u'/' + probe_stem + extension));
                unit << probe_stem + extension;
            }
        }
        // A stem that leaves the longest new name of the unit 2 bytes short of the limit, found
        // from the names a 100-letter stem gets.
        const Run probe = run_job(folder, true);
        QVERIFY(probe.ok);
        const qsizetype longest = new_name_of(probe.rows, unit.last()).size() - probe_stem.size();
        const QString stem(longest_name_bytes(folder) - 2 - longest, u'a');
        for (QString &name : unit) {
            const QString renamed = stem + naming::split_ext(name).second;
            QVERIFY(QFile::rename(folder + u'/' + name, folder + u'/' + renamed));
            name = renamed;
        }
        if (kind == QLatin1String("sidecar")) {
            // The photo's new name fits; with ".xmp" after the whole name, its sidecar's does not.
            unit << unit.first() + QStringLiteral(".xmp");
            write_file(folder + u'/' + unit.last(), "edits");
        } else {
            // The video's name carries its duration: 4 bytes past the limit; the still's fits.
            const QString still = unit.takeFirst();
            const QString video = unit.takeFirst();
            const QString longer = stem + QStringLiteral("bbbbbb");
            QVERIFY(QFile::rename(folder + u'/' + still, folder + u'/' + longer + QStringLiteral(".HEIC")));
            QVERIFY(QFile::rename(folder + u'/' + video, folder + u'/' + longer + QStringLiteral(".MOV")));
            unit = QStringList { longer + QStringLiteral(".HEIC"), longer + QStringLiteral(".MOV") };
        }
        const QStringList before = list_names(folder);

        const Run preview = run_job(folder, true);
        QVERIFY(preview.ok);
        SkippedEntries expected;
        for (const QString &name : unit)
            expected.append({ folder + u'/' + name, name == unit.last() ? kNameTooLong : kUnitNameTooLong });
        QCOMPARE(preview.skipped, expected);
        for (const PreviewRow &row : preview.rows) {
            QVERIFY2(!unit.contains(row.original), qPrintable(row.original));
            QVERIFY(row.new_name != row.original);
        }
        // IMG_0001.HEIC, old1.jpg, old2.jpg, and the Live Photo when the photo is the unit
        const qsizetype others = kind == QLatin1String("sidecar") ? 5 : 3;
        QCOMPARE(preview.rows.size(), others);

        const Run renamed = run_job(folder, false, preview.plan);
        QVERIFY2(renamed.ok, qPrintable(renamed.log.join(u'\n')));
        QVERIFY(!renamed.rolled_back);
        QCOMPARE(renamed.actions.size(), others);
        const QStringList after = list_names(folder);
        for (const QString &name : unit)
            QVERIFY2(after.contains(name), qPrintable(after.join(u' ')));
        QVERIFY(after != before);
    }
};

QTEST_GUILESS_MAIN(TestUnitNames)
#include "test_unit_names.moc"
