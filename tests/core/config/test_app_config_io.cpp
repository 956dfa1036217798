/*
 * Checks the settings file from the choice of its path, through reading and writing, to the
 * bounded values the program starts with. A slot ending in _data fills a table, and Qt Test runs
 * the slot of the same name once for each row. The tests of paths and settings hand over their
 * environment as a lookup function, so real variables cannot sway them; the save test sets
 * RENAME_MEDIA_CONFIG_PATH for the whole process and empties it at the end. Files are written in a
 * temporary folder made by the test that needs them.
 */
#include "config/app_config_io.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

using EnvMap = QHash<QString, QString>;

// The returned function holds its own copy of the map, so it stays valid for a temporary such as
// env_from({}). A missing name gives nullopt and a name set to "" gives an empty string;
// get_int_setting treats the two differently.
std::function<std::optional<QString>(const char *)> env_from(const EnvMap &values)
{
    return [values](const char *name) -> std::optional<QString> {
        const auto it = values.constFind(QString::fromLatin1(name));
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    };
}

} // namespace

class TestAppConfigIo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void location_data()
    {
        QTest::addColumn<EnvMap>("env");
        QTest::addColumn<bool>("packaged");
        QTest::addColumn<bool>("portable_file_exists");
        QTest::addColumn<bool>("has_home");
        QTest::addColumn<QString>("expected"); // PROGRAM/, HOME/, WORK/ stand for the folders

        // The packaged flag and the existing file would each lead to the program folder here, so
        // this row proves that the explicit path is looked at before them.
        QTest::newRow("explicit path wins") << EnvMap{{"RENAME_MEDIA_CONFIG_PATH", "/x/c.json"}} << true << true
                                            << true << "/x/c.json";
        // An empty variable counts as not set here, so the search moves on to the second one.
        QTest::newRow("second variable when first empty")
            << EnvMap{{"RENAME_MEDIA_CONFIG_PATH", ""}, {"RENAME_MEDIA_GUI_CONFIG", "/y/g.json"}} << false << false
            << true << "/y/g.json";
        QTest::newRow("portable flag") << EnvMap{{"RENAME_MEDIA_PORTABLE", " Yes "}} << false << false << true
                                       << "PROGRAM/rename_media_config.json";
        QTest::newRow("portable flag off") << EnvMap{{"RENAME_MEDIA_PORTABLE", "0"}} << false << false << true
                                           << "HOME/.rename_media_config.json";
        QTest::newRow("packaged run") << EnvMap{} << true << false << true << "PROGRAM/rename_media_config.json";
        QTest::newRow("file beside the program") << EnvMap{} << false << true << true
                                                 << "PROGRAM/rename_media_config.json";
        QTest::newRow("home file") << EnvMap{} << false << false << true << "HOME/.rename_media_config.json";
        QTest::newRow("no home: working folder") << EnvMap{} << false << false << false
                                                 << "WORK/.rename_media_config.json";
    }

    void location()
    {
        QFETCH(EnvMap, env);
        QFETCH(bool, packaged);
        QFETCH(bool, portable_file_exists);
        QFETCH(bool, has_home);
        QFETCH(QString, expected);

        QTemporaryDir root;
        const QString program = root.filePath(QStringLiteral("program"));
        const QString home = root.filePath(QStringLiteral("home"));
        const QString work = root.filePath(QStringLiteral("work"));
        QDir().mkpath(program);
        if (portable_file_exists)
            write_file(program + QStringLiteral("/rename_media_config.json"), "{}");

        ConfigLocationInputs inputs;
        inputs.env = env_from(env);
        inputs.program_dir = program;
        inputs.packaged = packaged;
        inputs.home_dir = has_home ? home : QString();
        inputs.working_dir = work;
        expected.replace(QStringLiteral("PROGRAM"), program)
            .replace(QStringLiteral("HOME"), home)
            .replace(QStringLiteral("WORK"), work);
        QCOMPARE(get_app_config_path(inputs), expected);
    }

    // An installed program (the default build) must not take its unwritable program folder for a
    // portable one: its settings go to the home folder.
    void installed_program_keeps_settings_at_home()
    {
        // Starts from the real inputs, because the packaged flag under test is the one this build
        // reports.
        ConfigLocationInputs inputs = current_config_location_inputs();
#ifdef VELLAMORINE_PACKAGED
        QVERIFY(inputs.packaged);
#else
        QVERIFY(!inputs.packaged);
        QTemporaryDir root;
        // An empty environment and a program folder without a settings file rule out the other
        // ways to a portable path, so the flag alone decides.
        inputs.env = env_from(EnvMap{});
        inputs.program_dir = root.filePath(QStringLiteral("usr/bin"));
        inputs.home_dir = root.filePath(QStringLiteral("home"));
        QCOMPARE(get_app_config_path(inputs), root.filePath(QStringLiteral("home/.rename_media_config.json")));
#endif
    }

    // The loaded column is the compact dump of what was read; anything but a valid JSON object
    // must come back as {}.
    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("loaded");
        QTest::newRow("object") << QByteArray("{\"a\": 1, \"b\": \"北京\"}") << QByteArray("{\"a\":1,\"b\":\"北京\"}");
        QTest::newRow("list") << QByteArray("[1, 2]") << QByteArray("{}");
        QTest::newRow("invalid") << QByteArray("{\"a\": ") << QByteArray("{}");
        // The byte ff cannot occur in UTF-8, so the JSON syntax is fine and the encoding alone
        // must cause the refusal.
        QTest::newRow("invalid utf-8") << QByteArray("{\"a\": \"\xff\"}") << QByteArray("{}");
        QTest::newRow("empty file") << QByteArray() << QByteArray("{}");
    }

    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, loaded);
        QTemporaryDir dir;
        const QString path = write_file(dir.filePath(QStringLiteral("c.json")), content);
        QCOMPARE(QByteArray::fromStdString(load_app_config_from(path).dump()), loaded);
        QCOMPARE(QByteArray::fromStdString(load_app_config_from(dir.filePath(QStringLiteral("none.json"))).dump()),
                 QByteArray("{}"));
    }

    void write_keeps_unknown_keys_in_place_and_exact_text()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deep/er/rename_media_config.json"));
        // load_app_config and save_app_config take no path, so the variable leads both to the
        // test's file.
        qputenv("RENAME_MEDIA_CONFIG_PATH", path.toUtf8());
        write_file(path, "{\"other_tool\": {\"x\": [1, 2]}, \"naming_template_id\": \"b2\", \"label\": \"Café\"}");

        ConfigMap config = load_app_config();
        // Assigning to a key that exists keeps its place, and new keys follow in the order they
        // are added; the exact text compared below relies on this.
        config["naming_template_id"] = "A1";
        config["daily_index_digits"] = 3;
        config["tz_offset_minutes"] = 330;
        config["tz_offset_hours"] = 5.5;
        config["log_detail"] = true;
        save_app_config(config);

        QCOMPARE(read_all(path),
                 QByteArray("{\n  \"other_tool\": {\n    \"x\": [\n      1,\n      2\n    ]\n  },\n"
                            "  \"naming_template_id\": \"A1\",\n  \"label\": \"Café\",\n"
                            "  \"daily_index_digits\": 3,\n  \"tz_offset_minutes\": 330,\n"
                            "  \"tz_offset_hours\": 5.5,\n  \"log_detail\": true\n}"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
        // An emptied variable counts as not set when the path is chosen, so later tests do not
        // inherit this one.
        qputenv("RENAME_MEDIA_CONFIG_PATH", QByteArray());
    }

    void write_creates_missing_folders_and_replaces_a_list()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("new/folder/c.json"));
        // Neither new nor folder exists yet, so the save has to create both; 0.0 must keep its
        // decimal point, which marks it as a floating-point number when read again.
        QVERIFY(save_app_config_to(ConfigMap{{"tz_offset_hours", 0.0}}, fresh));
        QCOMPARE(read_all(fresh), QByteArray("{\n  \"tz_offset_hours\": 0.0\n}"));

        const QString list = write_file(dir.filePath(QStringLiteral("list.json")), "[1]");
        // The list loads as an empty object, so a key can be set on it, and the save then replaces
        // the whole file.
        ConfigMap config = load_app_config_from(list);
        config["daily_index_digits"] = 4;
        QVERIFY(save_app_config_to(config, list));
        QCOMPARE(read_all(list), QByteArray("{\n  \"daily_index_digits\": 4\n}"));
    }

    void failed_write_leaves_previous_file()
    {
        QTemporaryDir dir;
        // The compact text differs from the indented form a save writes, so the comparison below
        // would also notice a rewrite with the same value.
        const QString path = write_file(dir.filePath(QStringLiteral("c.json")), "{\"keep\": 1}");
        // A folder where the temporary file should go makes the write fail.
        QVERIFY(QDir().mkpath(path + QStringLiteral(".tmp")));
        QVERIFY(!save_app_config_to(ConfigMap{{"keep", 2}}, path));
        QCOMPARE(read_all(path), QByteArray("{\"keep\": 1}"));
        // A list is refused as the top level of the settings, and the refusal must leave no file
        // behind.
        QVERIFY(!save_app_config_to(ConfigMap::array({1}), dir.filePath(QStringLiteral("other.json"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("other.json"))));
    }

    // get_int_setting is called with default 50 and bounds 20 to 20000. The variable comes before
    // the file, and a value that cannot be read gives the default, while one out of bounds moves
    // to the nearest bound.
    void int_setting_data()
    {
        QTest::addColumn<EnvMap>("env");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("expected");
        const QString var = QStringLiteral("APP_FILE_LIST_PAGE_SIZE");
        QTest::newRow("default") << EnvMap{} << QByteArray("{}") << 50;
        QTest::newRow("file value") << EnvMap{} << QByteArray("{\"file_list_page_size\": 300}") << 300;
        QTest::newRow("file fraction cut") << EnvMap{} << QByteArray("{\"file_list_page_size\": 300.9}") << 300;
        QTest::newRow("file text with blanks") << EnvMap{} << QByteArray("{\"file_list_page_size\": \" 400 \"}")
                                               << 400;
        // Text must be a whole number: "4.5" gives 50, whereas cutting it to 4 would have ended at
        // the lower bound 20.
        QTest::newRow("file text not whole") << EnvMap{} << QByteArray("{\"file_list_page_size\": \"4.5\"}") << 50;
        // Taken as 1, true would end at 20; the result 50 shows it is refused.
        QTest::newRow("file boolean") << EnvMap{} << QByteArray("{\"file_list_page_size\": true}") << 50;
        QTest::newRow("env below bounds") << EnvMap{{var, "5"}} << QByteArray("{}") << 20;
        QTest::newRow("env above bounds") << EnvMap{{var, "100000"}} << QByteArray("{}") << 20000;
        // A variable that is set shuts out the file even when it cannot be read, so the result is
        // 50 and not 300.
        QTest::newRow("env not a number beats file") << EnvMap{{var, "abc"}}
                                                     << QByteArray("{\"file_list_page_size\": 300}") << 50;
        QTest::newRow("env set but empty") << EnvMap{{var, ""}} << QByteArray("{\"file_list_page_size\": 300}") << 50;
    }

    void int_setting()
    {
        QFETCH(EnvMap, env);
        QFETCH(QByteArray, file);
        QFETCH(int, expected);
        const ConfigMap config = ConfigMap::parse(file.toStdString());
        QCOMPARE(get_int_setting(config, "file_list_page_size", "APP_FILE_LIST_PAGE_SIZE", 50, 20, 20000,
                                 env_from(env)),
                 expected);
    }

    void startup_settings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<int>("tz");
        QTest::newRow("empty: defaults") << QByteArray("{}") << 3 << "A1" << 0;
        QTest::newRow("hours alone") << QByteArray("{\"tz_offset_hours\": 5.5}") << 3 << "A1" << 330;
        QTest::newRow("minutes win") << QByteArray("{\"tz_offset_minutes\": -90, \"tz_offset_hours\": 5.5}") << 3
                                     << "A1" << -90;
        // null counts as absent, so the hours are used: -2.25 times 60 is -135.
        QTest::newRow("minutes null: hours") << QByteArray("{\"tz_offset_minutes\": null, \"tz_offset_hours\": -2.25}")
                                             << 3 << "A1" << -135;
        QTest::newRow("minutes not a number") << QByteArray("{\"tz_offset_minutes\": \"soon\"}") << 3 << "A1" << 0;
        QTest::newRow("template lower case with blanks") << QByteArray("{\"naming_template_id\": \" a2 \"}") << 3
                                                         << "A2" << 0;
        QTest::newRow("unknown template") << QByteArray("{\"naming_template_id\": \"b2\"}") << 3 << "A1" << 0;
        QTest::newRow("width at least one") << QByteArray("{\"daily_index_digits\": 0}") << 1 << "A1" << 0;
        QTest::newRow("width at most five") << QByteArray("{\"daily_index_digits\": 9}") << 5 << "A1" << 0;
        // 5.99 times 60 is 359.4, and the fraction of a minute is dropped.
        QTest::newRow("fractional hours cut") << QByteArray("{\"tz_offset_hours\": 5.99}") << 3 << "A1" << 359;
        QTest::newRow("offset held to 14 hours") << QByteArray("{\"tz_offset_minutes\": 5000}") << 3 << "A1"
                                                 << 840;
        // One unreadable value must not cost the others: the width stays 3 while the template
        // still becomes A3.
        QTest::newRow("bad width keeps current, others apply")
            << QByteArray("{\"daily_index_digits\": \"wide\", \"naming_template_id\": \"A3\"}") << 3 << "A3" << 0;
    }

    void startup_settings()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, digits);
        QFETCH(QString, tpl);
        QFETCH(int, tz);
        // The second argument holds the settings to start from; values the file lacks or spoils
        // keep what is there.
        const StartupSettings settings = read_startup_settings(ConfigMap::parse(file.toStdString()), {},
                                                               env_from({}));
        QCOMPARE(settings.daily_index_digits, digits);
        QCOMPARE(name_template_text(settings.naming_template), tpl);
        QCOMPARE(settings.tz_offset_minutes, tz);
        QCOMPARE(settings.file_list_page_size, 50);
        QCOMPARE(settings.file_list_render_chunk_size, 250);
    }

    // Each camera's clock correction and when it was set survive a save; a correction that is no
    // whole number of seconds, or beyond any clock's error, is dropped on reading.
    void camera_clocks_round_trip()
    {
        // "soon" is no number and 99999999999 seconds is more than 3000 years, so those two
        // entries must go and the other two stay.
        const ConfigMap stored = ConfigMap::parse(R"json({"camera_clocks": {"NIKON D5100": 3792,
            "Canon EOS 40D (111)": -240, "Broken": "soon", "Too far": 99999999999},
            "camera_clocks_set": {"NIKON D5100": "2026-12-01T10:00:00"}, "other": 1})json");
        const StartupSettings settings = read_startup_settings(stored, {}, env_from({}));
        QCOMPARE(settings.camera_clocks,
            (QHash<QString, qint64> { { "NIKON D5100", 3792 }, { "Canon EOS 40D (111)", -240 } }));
        QCOMPARE(settings.camera_clocks_set.value("NIKON D5100"), QStringLiteral("2026-12-01T10:00:00"));

        // The settings are laid over the stored map that still has the dropped entries, and
        // reading the result again must not bring them back.
        const StartupSettings again = read_startup_settings(settings_to_config(stored, settings), {}, env_from({}));
        QCOMPARE(again.camera_clocks, settings.camera_clocks);
        QCOMPARE(again.camera_clocks_set, settings.camera_clocks_set);
        // Removing the last correction writes an empty map, so the old ones do not come back.
        StartupSettings cleared = settings;
        cleared.camera_clocks.clear();
        QVERIFY(read_startup_settings(settings_to_config(stored, cleared), {}, env_from({})).camera_clocks.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAppConfigIo)
#include "test_app_config_io.moc"
