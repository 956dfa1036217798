// Phone videos are named by the local clock time they were taken at: QuickTime's CreateDate is UTC,
// the CreationDate phones write beside it is local time. A Live Photo's still and video then carry
// the same hour, and a video edited later keeps the day it was taken.
#include "engine/jobs.h"
#include "job_record.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>

class TestPhoneVideoNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY2(!corpus_dir().isEmpty(), "the shared camera files are needed for MOV");
    }

    void named_by_local_time();
};

void TestPhoneVideoNames::named_by_local_time()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Trip"));
    // An iPhone Live Photo taken at 11:44 at UTC+1, and an iPhone X video taken 2019-02-12 15:27:12
    // at UTC+8 whose CreateDate an editor rewrote in 2024.
    for (const char *name : { "lychee/train.jpg", "lychee/train.mov", "nom-exif/meta.mov" }) {
        const QString relative = QString::fromLatin1(name);
        QVERIFY(!copy_corpus_file(relative, folder + QLatin1Char('/') + relative.section(u'/', 1)).isEmpty());
    }

    AppConfig config;
    config.naming_template = NameTemplate::A1;
    config.daily_index_digits = 3;
    JobRecord record;
    const PreviewResult result = run_preview({ { folder }, config }, record);
    QVERIFY(result.end.success);
    const PreviewRows &rows = result.rows;

    QStringList names;
    for (const PreviewRow &row : std::as_const(rows))
        names.append(row.original + QStringLiteral(" -> ") + row.new_name);
    names.sort();
    QCOMPARE(names,
        QStringList({ "meta.mov -> 2019-02-12___001___Trip___15.27.12___000000__meta.mov",
            "train.jpg -> 2021-04-10___001___Trip___11.44.00___LIVE__train.jpg",
            "train.mov -> 2021-04-10___001___Trip___11.43.59___000001___LIVE__train.mov" }));
}

QTEST_GUILESS_MAIN(TestPhoneVideoNames)
#include "test_phone_video_names.moc"
