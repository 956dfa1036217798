// The cameras of a selection through vellamorine-cli: named from their tags (the serial only where
// one model has two bodies), counted with their first and last capture time, corrected by the saved
// clock or this run's --clock, and two photos of one moment matched into a --clock option.
#include "cli_run.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One row of the photo fixture. A field may be an empty string but not null, because make_trip
// reads its first character to decide whether the tag is written at all.
struct Shot {
    const char *name;
    const char *make;
    const char *model;
    const char *serial;
    const char *time; // ExifTool's form; empty: no capture time
};

// A trip shot with two bodies of one model, a camera an hour behind, and a file with no camera.
const Shot trip[] = {
    { "canon_a1.jpg", "Canon", "Canon EOS 40D", "111", "2016:08:16 08:00:00" },
    { "canon_a2.jpg", "Canon", "Canon EOS 40D", "111", "2016:08:16 08:00:10" },
    { "canon_a3.jpg", "Canon", "Canon EOS 40D", "111", "2016:08:16 08:00:20" },
    { "canon_b1.jpg", "Canon", "Canon EOS 40D", "222", "2016:08:16 09:00:00" },
    { "nikon1.jpg", "NIKON CORPORATION", "NIKON D5100", "", "2016:08:16 07:00:00" },
    { "nikon2.jpg", "NIKON CORPORATION", "NIKON D5100", "", "2016:08:16 07:00:05" },
    { "plain.jpg", "", "", "", "2016:08:16 10:00:00" },
    { "undated.jpg", "", "", "", "" },
};

// Makes one image per row of trip, collects the tags of all of them and writes them with a single
// stamp_tags call at the end. Every failure it notices comes back as an empty path, so
// initTestCase needs only one check.
QString make_trip(const QString &root)
{
    const QString folder = QDir(root).filePath(QStringLiteral("trip"));
    if (!QDir().mkpath(folder))
        return {};
    QList<TagStamp> stamps;
    for (const Shot &shot : trip) {
        const QString path = make_image(QDir(folder).filePath(QString::fromLatin1(shot.name)));
        QStringList tags;
        for (const auto &[tag, value] : { std::pair { "Make", shot.make }, std::pair { "Model", shot.model },
                 std::pair { "SerialNumber", shot.serial }, std::pair { "DateTimeOriginal", shot.time } }) {
            // An empty value leaves the tag out altogether instead of writing it blank: nikon1.jpg
            // gets no SerialNumber, and plain.jpg gets only DateTimeOriginal.
            if (*value)
                tags << QStringLiteral("-%1=%2").arg(QString::fromLatin1(tag), QString::fromLatin1(value));
        }
        // undated.jpg has no tags to write, so it gets no stamp, yet it stays in the folder as the
        // file without a capture time that a match row needs.
        if (!tags.isEmpty())
            stamps.append({ path, tags });
    }
    return stamp_tags(stamps) ? folder : QString();
}

// Has to come before the run_cli call that should see the settings, with the same home folder.
void save_settings(const QString &home, const QByteArray &json)
{
    write_file(QDir(home).filePath(QStringLiteral("config.json")), json);
}

// Output that is not a JSON object gives an empty object here, so bad output shows up as a failed
// comparison in the caller.
QJsonObject json_of(const CliRun &run)
{
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

// All tests use the one trip folder made in initTestCase and only list or match its photos. Each
// test function call makes its own home folder, so a clock saved for one data row cannot reach the
// next.
class TestCliCameras : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    QString m_trip;

    QString file(const char *name) const { return QDir(m_trip).filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        isolate_home();
        m_trip = make_trip(m_files.path());
        // A failure here makes Qt Test skip the other tests, which would otherwise run on an empty
        // path.
        QVERIFY(!m_trip.isEmpty());
    }

    void listing()
    {
        QTemporaryDir home;
        const CliRun json = run_cli(home.path(), { "cameras", "--json", m_trip });
        QCOMPARE(json.exit_code, 0);
        // Whole documents are compared, so an extra or missing key fails too. The order of keys
        // does not matter but the order of cameras does: here it follows the first capture time,
        // 07:00, 08:00, 09:00, 10:00. The unknown camera counts one file, plain.jpg; undated.jpg
        // is in no count.
        const QJsonDocument expected = QJsonDocument::fromJson(R"json({"cameras": [
            {"name": "NIKON D5100", "files": 2, "first": "2016-08-16T07:00:00", "last": "2016-08-16T07:00:05", "clock_seconds": 0},
            {"name": "Canon EOS 40D (111)", "files": 3, "first": "2016-08-16T08:00:00", "last": "2016-08-16T08:00:20", "clock_seconds": 0},
            {"name": "Canon EOS 40D (222)", "files": 1, "first": "2016-08-16T09:00:00", "last": "2016-08-16T09:00:00", "clock_seconds": 0},
            {"name": "Unknown camera", "files": 1, "first": "2016-08-16T10:00:00", "last": "2016-08-16T10:00:00", "clock_seconds": 0}
        ]})json");
        QCOMPARE(QJsonDocument(json_of(json)), expected);

        const CliRun text = run_cli(home.path(), { "cameras", m_trip });
        QCOMPARE(text.exit_code, 0);
        // Only the first line is compared, which is enough to pin the text form of a date range
        // and the camera order.
        QCOMPARE(QString::fromUtf8(text.out).split(u'\n', Qt::SkipEmptyParts).first(),
            QStringLiteral("NIKON D5100: 2 files, 2016-08-16 07:00:00 to 2016-08-16 07:00:05"));
    }

    // A saved correction applies unless this run's --clock names the camera; bad corrections change
    // nothing and say why.
    void corrections_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("clocks");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<qint64>("nikon_seconds");
        QTest::addColumn<QString>("said"); // in the JSON's Nikon entry, or on standard error

        // 3792 seconds are 1:03:12, so the first Nikon photo moves from 07:00:00 to 08:03:12. The
        // second object holds when the correction was set, which the next row looks for.
        const QByteArray saved = R"json({"camera_clocks": {"NIKON D5100": 3792},
            "camera_clocks_set": {"NIKON D5100": "2026-12-01T10:00:00"}})json";
        QTest::newRow("saved") << saved << QStringList() << 0 << qint64(3792) << "2016-08-16T08:03:12";
        QTest::newRow("saved says when")
            << saved << QStringList() << 0 << qint64(3792) << "2026-12-01T10:00:00";
        // The given correction replaces the saved one and is not added to it: -0:04 is -240
        // seconds and 07:00:00 becomes 06:56:00, where a sum would give 3552 seconds.
        QTest::newRow("given wins") << saved << QStringList { "--clock", "NIKON D5100=-0:04" } << 0
                                    << qint64(-240) << "2016-08-16T06:56:00";
        // A clock saved for a camera that is not in the selection is no error and leaves the Nikon
        // at 0. The empty text skips the search in the entry.
        QTest::newRow("saved for a camera not here")
            << QByteArray(R"json({"camera_clocks": {"Sony A7": 60}})json") << QStringList() << 0 << qint64(0)
            << "";
        // Part of a name is not enough to pick a camera: "Nikon" is refused, and the message lists
        // the full names to choose from.
        QTest::newRow("unknown camera") << QByteArray() << QStringList { "--clock", "Nikon=+1:00" } << 2
                                        << qint64(0) << "Its cameras: NIKON D5100, Canon EOS 40D (111)";
        // The sign may be left out, but the minutes need two digits, so 1:5 is refused.
        QTest::newRow("malformed") << QByteArray() << QStringList { "--clock", "NIKON D5100=1:5" } << 2
                                   << qint64(0) << "[+|-]H:MM[:SS]";
        QTest::newRow("no camera") << QByteArray() << QStringList { "--clock", "=+1:00" } << 2 << qint64(0)
                                   << "CAMERA=CORRECTION";
    }

    void corrections()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, clocks);
        QFETCH(int, exit_code);
        QFETCH(qint64, nikon_seconds);
        QFETCH(QString, said);
        QTemporaryDir home;
        // Rows without settings run with no config.json written, not with an empty one.
        if (!settings.isEmpty())
            save_settings(home.path(), settings);
        const CliRun run
            = run_cli(home.path(), QStringList { "cameras", "--json" } + clocks + QStringList { m_trip });
        QCOMPARE(run.exit_code, exit_code);
        // An error must leave standard output empty even with --json, so there is no entry to look
        // at and the row ends here.
        if (exit_code != 0) {
            QVERIFY2(QString::fromUtf8(run.err).contains(said), run.err.constData());
            QVERIFY(run.out.isEmpty());
            return;
        }
        // The Nikon is expected first in every row, even when its corrected start of 08:03:12
        // falls after the first Canon's 08:00:00. The order must therefore not follow the
        // corrected times.
        const QJsonObject nikon = json_of(run).value("cameras").toArray().first().toObject();
        QCOMPARE(nikon.value("name").toString(), QStringLiteral("NIKON D5100"));
        QCOMPARE(qint64(nikon.value("clock_seconds").toInteger()), nikon_seconds);
        // The entry is turned back into text so that one search finds either a corrected time or
        // the date the clock was set, whichever key holds it.
        const QString entry = QString::fromUtf8(QJsonDocument(nikon).toJson(QJsonDocument::Compact));
        QVERIFY2(said.isEmpty() || entry.contains(said), qPrintable(entry));
        // Without a correction the key must be absent, not repeat the uncorrected time.
        if (nikon_seconds == 0)
            QVERIFY(!nikon.contains("corrected_first"));
    }

    void match_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("said"); // standard output, or standard error on an error

        // The correction is the reference's time minus the other's: 08:00:00 - 07:00:00 = +1:00.
        // The option names the camera of the second file, and seconds of zero are not printed.
        QTest::newRow("an hour behind")
            << "canon_a1.jpg"
            << "nikon1.jpg" << QByteArray() << 0 << "--clock \"NIKON D5100=+1:00\"";
        // Here the Nikon is the reference: 07:00:05 - 08:00:20 = -1:00:15. The Canon needs its
        // serial in the name because the trip has two such bodies.
        QTest::newRow("ahead, in seconds")
            << "nikon2.jpg"
            << "canon_a3.jpg" << QByteArray() << 0 << "--clock \"Canon EOS 40D (111)=-1:00:15\"";
        // The other camera joins the reference's corrected time.
        QTest::newRow("reference corrected")
            << "canon_a1.jpg"
            << "nikon1.jpg" << QByteArray(R"json({"camera_clocks": {"Canon EOS 40D (111)": 600}})json") << 0
            << "--clock \"NIKON D5100=+1:10\"";
        QTest::newRow("one camera") << "canon_a1.jpg"
                                    << "canon_a2.jpg" << QByteArray() << 2
                                    << "Both files are from Canon EOS 40D (111)";
        QTest::newRow("no capture time")
            << "canon_a1.jpg"
            << "undated.jpg" << QByteArray() << 2 << "undated.jpg has no capture time of its own";
        QTest::newRow("a folder") << "canon_a1.jpg"
                                  << "." << QByteArray() << 2 << "takes two files";
    }

    void match()
    {
        QFETCH(QString, reference);
        QFETCH(QString, other);
        QFETCH(QByteArray, settings);
        QFETCH(int, exit_code);
        QFETCH(QString, said);
        QTemporaryDir home;
        if (!settings.isEmpty())
            save_settings(home.path(), settings);
        // A row's "." stands for the trip folder itself, to give the command a folder where it
        // wants a file.
        const QString other_path = other == QLatin1String(".") ? m_trip : file(other.toLatin1().constData());
        const CliRun run = run_cli(
            home.path(), { "cameras", "--match", file(reference.toLatin1().constData()), other_path });
        QCOMPARE(run.exit_code, exit_code);
        const QString shown = QString::fromUtf8(exit_code == 0 ? run.out : run.err);
        QVERIFY2(shown.contains(said), qPrintable(shown));

        // The same match as JSON has to agree with the text: camera and clock joined by "=", such
        // as NIKON D5100=+1:00, must be found in the option the row expects.
        if (exit_code == 0) {
            const CliRun json = run_cli(home.path(),
                { "cameras", "--match", "--json", file(reference.toLatin1().constData()), other_path });
            QCOMPARE(json.exit_code, 0);
            const QJsonObject match = json_of(json);
            QVERIFY(said.contains(match.value("camera").toString() + u'=' + match.value("clock").toString()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliCameras)
#include "test_cli_cameras.moc"
