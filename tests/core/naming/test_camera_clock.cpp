// A camera's name from its tags, and a clock's correction read and written back.
#include "naming/camera_clock.h"

#include <QTest>

// Checks, table by table, how camera names are made from lists of make, model and serial tags, and
// how clock corrections are parsed, written and merged. Qt Test runs each slot once per row of the
// table that its `_data` partner fills, and the columns are fetched by name, so names and types
// must match on both sides. The slots share no state and can run in any order. Rows that expect a
// refusal also need an error text.
class TestCameraClock final : public QObject
{
    Q_OBJECT

private slots:
    void camera_names_data();
    void camera_names();
    void corrections_data();
    void corrections();
    void clock_options_data();
    void clock_options();
};

void TestCameraClock::camera_names_data()
{
    // Each entry "make|model|serial"; the expected names in the same order.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("model holds the make")
        << QStringList { "Canon|Canon EOS 40D|" } << QStringList { "Canon EOS 40D" };
    QTest::newRow("make's first word in the model")
        << QStringList { "NIKON CORPORATION|NIKON D5100|" } << QStringList { "NIKON D5100" };
    QTest::newRow("make put in front")
        << QStringList { "Apple|iPhone 12|" } << QStringList { "Apple iPhone 12" };
    // "Sony" must match a whole word: it only begins "SonyEricsson", so the make stays in front.
    QTest::newRow("a make that only starts the model's first word")
        << QStringList { "Sony|SonyEricsson K800i|" } << QStringList { "Sony SonyEricsson K800i" };
    // Case and extra spaces are ignored when make and model are compared; the name keeps the
    // model's capitals with single spaces.
    QTest::newRow("case and spaces differ")
        << QStringList { "  canon |CANON  EOS 5D |" } << QStringList { "CANON EOS 5D" };
    QTest::newRow("neither make nor model") << QStringList { "||123" } << QStringList { "Unknown camera" };
    QTest::newRow("make alone") << QStringList { "GoPro||" } << QStringList { "GoPro" };
    QTest::newRow("model alone") << QStringList { "|DMC-GX7|" } << QStringList { "DMC-GX7" };
    QTest::newRow("one body: no serial in the name") << QStringList { "Canon|Canon EOS 40D|1234567",
        "Canon|Canon EOS 40D|1234567" } << QStringList { "Canon EOS 40D", "Canon EOS 40D" };
    // Only the model seen with two serials gets them in its names; the lone iPhone's X1 stays out.
    QTest::newRow("two bodies of one model")
        << QStringList { "Canon|Canon EOS 40D|1234567", "Canon|Canon EOS 40D|7654321", "Apple|iPhone 12|X1" }
        << QStringList { "Canon EOS 40D (1234567)", "Canon EOS 40D (7654321)", "Apple iPhone 12" };
    // A missing serial counts as different from a known one, so the file that has a serial shows
    // it and the other keeps the plain name.
    QTest::newRow("a file of the model without its serial") << QStringList { "Canon|Canon EOS 40D|1234567",
        "Canon|Canon EOS 40D|" } << QStringList { "Canon EOS 40D (1234567)", "Canon EOS 40D" };
}

void TestCameraClock::camera_names()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, names);
    QList<CameraTags> tags;
    for (const QString &file : files) {
        // Empty parts are kept, so "GoPro||" still gives three; a row with fewer than two bars
        // would break `at(2)`.
        const QStringList parts = file.split(u'|');
        tags.append({ parts.at(0), parts.at(1), parts.at(2) });
    }
    // The `::` reaches the free function, which this slot's own name hides. All files go in one
    // call, since a name can depend on the others' serials.
    QCOMPARE(::camera_names(tags), names);
}

void TestCameraClock::corrections_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("written");
    // 1 × 3600 + 3 × 60 + 12 = 3792.
    QTest::newRow("hours minutes seconds") << "+1:03:12" << true << qint64(3792) << "+1:03:12";
    // Two fields are hours and minutes, not minutes and seconds: 4 × 60 = 240, negated.
    QTest::newRow("minutes back") << "-0:04" << true << qint64(-240) << "-0:04";
    QTest::newRow("more than a day") << "+49:00" << true << qint64(176400) << "+49:00";
    QTest::newRow("no sign is forward") << "2:30" << true << qint64(9000) << "+2:30";
    QTest::newRow("zero") << "-0:00" << true << qint64(0) << "+0:00";
    QTest::newRow("spaces around") << " +0:00:05 " << true << qint64(5) << "+0:00:05";
    QTest::newRow("sixty minutes") << "+1:60" << false << qint64(0) << "";
    QTest::newRow("one minute digit") << "+1:5" << false << qint64(0) << "";
    QTest::newRow("no minutes") << "+1" << false << qint64(0) << "";
    QTest::newRow("two signs") << "+-1:00" << false << qint64(0) << "";
    QTest::newRow("a word") << "one hour" << false << qint64(0) << "";
    QTest::newRow("empty") << "" << false << qint64(0) << "";
    QTest::newRow("other digits") << QString::fromUtf8("+١:٠٠") << false << qint64(0) << "";
    // Twenty digits do not fit in a qint64; the text must be refused, not wrapped to some other
    // number.
    QTest::newRow("hours past any clock") << "+99999999999999999999:00" << false << qint64(0) << "";
}

void TestCameraClock::corrections()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, seconds);
    QFETCH(QString, written);
    QString error;
    const std::optional<qint64> parsed = parse_clock_correction(text, &error);
    QCOMPARE(parsed.has_value(), valid);
    // A refused text holds no value to dereference below, so `seconds` and `written` go unchecked
    // in those rows.
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(*parsed, seconds);
    QCOMPARE(format_clock_correction(seconds), written);
    QCOMPARE(parse_clock_correction(written), std::optional<qint64>(seconds));
}

void TestCameraClock::clock_options_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("camera and correction") << "NIKON D5100=+1:03:12"
                                           << "NIKON D5100" << qint64(3792);
    // The split is at the last equals sign, leaving "A=B" as the camera and -0:01 as -60 seconds.
    QTest::newRow("an equals sign in the name") << "A=B=-0:01"
                                                << "A=B" << qint64(-60);
    QTest::newRow("no camera") << "=+1:00"
                               << "" << qint64(0);
    QTest::newRow("no equals sign") << "+1:00"
                                    << "" << qint64(0);
    QTest::newRow("bad correction") << "Canon EOS 40D=soon"
                                    << "" << qint64(0);
}

void TestCameraClock::clock_options()
{
    QFETCH(QString, text);
    QFETCH(QString, camera);
    QFETCH(qint64, seconds);
    QString error;
    const std::optional<ClockOption> option = parse_clock_option(text, &error);
    // An empty `camera` column marks a row that must be refused.
    QCOMPARE(option.has_value(), !camera.isEmpty());
    if (!option) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(option->camera, camera);
    QCOMPARE(option->seconds, seconds);

    // The camera already has a correction of 1, which no accepted row uses, so the check fails
    // unless the new option replaces it; "Other" must survive the merge.
    const QHash<QString, qint64> saved { { camera, 1 }, { QStringLiteral("Other"), 2 } };
    const QHash<QString, qint64> merged = merged_clock_corrections(saved, { *option });
    QCOMPARE(merged.value(camera), seconds);
    QCOMPARE(merged.value(QStringLiteral("Other")), qint64(2));
}

QTEST_GUILESS_MAIN(TestCameraClock)
#include "test_camera_clock.moc"
