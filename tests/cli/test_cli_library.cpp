// A photographer's import through vellamorine-cli, end to end: the preview lists each sidecar right
// after its media file (marked in text and JSON), the rename moves media and sidecars together,
// and undo from the log brings every name back.
#include "raw_library.h"
#include "cli_run.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCliLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    // Four runs of the tool share one folder and one home, and their order matters: both previews
    // run while the files still have their old names, and the undo is given no folder, only
    // --latest, so it has to come after the rename and use the same home.
    void preview_rename_undo()
    {
        QTemporaryDir home;
        QTemporaryDir dir;
        const QString folder = make_raw_library(dir.path());
        QVERIFY(!folder.isEmpty());
        const QStringList before = folder_state(folder);

        const CliRun text = run_cli(home.path(), { "preview", folder });
        QCOMPARE(text.exit_code, 0);
        // The expected rows have single spaces while the printed text pads the arrow and the mark,
        // so "a -> b (sidecar)" becomes "  a  ->  b  (sidecar)".
        QStringList expected_text { folder + u':' };
        for (const QString &row : raw_library_rows())
            expected_text << QStringLiteral("  ")
                    + QString(row).replace(" -> ", "  ->  ").replace(" (sidecar)", "  (sidecar)");
        QCOMPARE(QString::fromUtf8(text.out).split(u'\n', Qt::SkipEmptyParts), expected_text);

        const CliRun json = run_cli(home.path(), { "preview", "--json", folder });
        QCOMPARE(json.exit_code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.out).object().value("rows").toArray();
        // Output that fails to parse gives an empty array, so this count also keeps the loop below
        // from passing with nothing to check.
        QCOMPARE(rows.size(), raw_library_rows().size());
        QStringList sidecars;
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            QCOMPARE(row.value("folder").toString(), folder);
            // toBool() gives false for a missing key as well as for a false one; the else branch
            // then requires both keys to be absent.
            if (row.value("sidecar").toBool())
                sidecars << row.value("original").toString() + u'@' + row.value("media").toString();
            else
                QVERIFY(!row.contains("sidecar") && !row.contains("media"));
        }
        // Compared in row order as sidecar@media, with both ways of naming a sidecar: DSC_0042.xmp
        // replaces the extension, IMG_0002.CR2.xmp adds to it.
        QCOMPARE(sidecars,
            (QStringList {
                "DSC_0042.xmp@DSC_0042.NEF", "IMG_0001.AAE@IMG_0001.DNG", "IMG_0002.CR2.xmp@IMG_0002.CR2" }));

        const CliRun renamed = run_cli(home.path(), { "rename", "--yes", "--json", folder });
        QCOMPARE(renamed.exit_code, 0);
        const QJsonObject result = QJsonDocument::fromJson(renamed.out).object();
        QCOMPARE(result.value("actions").toArray().size(), 12);
        QVERIFY(list_names(folder).contains("2016-08-16___001___Import___08.05.00__IMG_0001.AAE"));

        const CliRun undone = run_cli(home.path(), { "undo", "--latest", "--yes" });
        QCOMPARE(undone.exit_code, 0);
        QCOMPARE(folder_state(folder), before);
    }
};

QTEST_GUILESS_MAIN(TestCliLibrary)
#include "test_cli_library.moc"
