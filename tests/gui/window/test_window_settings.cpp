// The settings file as the real window uses it: stored values into the controls (without writing),
// the rename parameters, the write at every change and at close, and each run's configuration.
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"
#include "message_box_answerer.h"
#include "test_support.h"

#include "cli_session.h"
#include "records/name_template.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Every test gets its own settings file, so nothing leaks from one window into the next.
class SettingsFile
{
public:
    // The variable must point to the file before a MainWindow is built, so each test creates this
    // object first. Nothing is written here: a test that wants a stored file calls write, and
    // without that the window starts with no file at all.
    SettingsFile()
    {
        path = dir.filePath(QStringLiteral("settings/rename_media_config.json"));
        qputenv("RENAME_MEDIA_CONFIG_PATH", path.toUtf8());
    }
    void write(const QByteArray &text) const { write_file(path, text); }
    bool exists() const { return QFile::exists(path); }
    QByteArray bytes() const { return read_all(path); }
    // With the last argument false, text that is not valid JSON gives a discarded value instead of
    // an exception.
    ConfigMap map() const { return ConfigMap::parse(bytes().toStdString(), nullptr, false); }
    QStringList keys() const
    {
        // The names come in the order the map holds them, which lets a test check the place of a
        // key as well as its presence.
        QStringList names;
        const ConfigMap stored = map();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            names << QString::fromStdString(it.key());
        return names;
    }

    // Owns the folder and deletes it with the settings file. Tests declare SettingsFile before
    // their windows, so the windows are destroyed first and the file is still there while they
    // close.
    QTemporaryDir dir;
    QString path;
};

// Environment variables set for one test and restored afterwards.
class ScopedEnv
{
public:
    // Notes the old state before changing anything. With set false the variable is removed and
    // value is ignored, which is not the same as setting it to an empty text.
    ScopedEnv(const char *name, const QByteArray &value, bool set)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // A variable that was unset before is removed again rather than left behind empty, because the
    // two cases can be told apart by the code that reads it.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly in the middle of another test's
    // scope.
    Q_DISABLE_COPY_MOVE(ScopedEnv)

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestWindowSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void stored_values_reach_the_controls_data()
    {
        // Each row gives a file text and a page size variable, then the seven values the window
        // must end up with. Where neither source has a usable value the row expects the default:
        // filter 0, verbose on, width 3, template A1, offset 0, page size 50 and chunk size 250.
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<QString>("page_env"); // "-": unset
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("template_id");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("page_size");
        QTest::addColumn<int>("chunk_size");

        QTest::newRow("no file: defaults") << QByteArray() << "-" << 0 << true << 3 << "A1" << 0 << 50 << 250;
        // Valid JSON, but a list has no keys to look up, so every setting keeps its default.
        QTest::newRow("a JSON list counts as empty")
            << QByteArray("[1, 2]") << "-" << 0 << true << 3 << "A1" << 0 << 50 << 250;
        // The text stops after the colon; a file that cannot be parsed must not stop the window
        // from starting.
        QTest::newRow("broken JSON") << QByteArray("{\"daily_index_digits\": ") << "-" << 0 << true << 3
                                     << "A1" << 0 << 50 << 250;
        // Every value here differs from its default, so a key that is not read shows up as a
        // failure.
        QTest::newRow("every key") << QByteArray(R"({"daily_index_digits": 4, "naming_template_id": "A3",
            "tz_offset_minutes": -330, "format_filter_index": 1, "log_detail": false,
            "file_list_page_size": 300, "file_list_render_chunk_size": 40})")
                                   << "-" << 1 << false << 4 << "A3" << -330 << 300 << 40;
        // Blanks around the id are dropped and its case is ignored, so " a2 " selects A2.
        QTest::newRow("a2 with blanks") << QByteArray(R"({"naming_template_id": " a2 "})") << "-" << 0 << true
                                        << 3 << "A2" << 0 << 50 << 250;
        // An id outside the known templates falls back to A1.
        QTest::newRow("b2 is no template") << QByteArray(R"({"naming_template_id": "b2"})") << "-" << 0
                                           << true << 3 << "A1" << 0 << 50 << 250;
        // Too large an index is held to the last item, 2, and does not fall back to the default 0.
        QTest::newRow("filter index 7 is the last item")
            << QByteArray(R"({"format_filter_index": 7})") << "-" << 2 << true << 3 << "A1" << 0 << 50 << 250;
        // Without the minutes key the hours are converted: 5.5 * 60 = 330.
        QTest::newRow("hours alone") << QByteArray(R"({"tz_offset_hours": 5.5})") << "-" << 0 << true << 3
                                     << "A1" << 330 << 50 << 250;
        // With both keys present the 60 minutes are used and the 330 that the hours would give are
        // ignored.
        QTest::newRow("minutes win over hours")
            << QByteArray(R"({"tz_offset_minutes": 60, "tz_offset_hours": 5.5})") << "-" << 0 << true << 3
            << "A1" << 60 << 50 << 250;
        // The unusable width falls back to 3 while the other two keys of the same file still
        // count: filter 2, and the number 0 turns verbose off.
        QTest::newRow("a wrong type keeps only that default")
            << QByteArray(R"({"daily_index_digits": "wide", "format_filter_index": 2, "log_detail": 0})")
            << "-" << 2 << false << 3 << "A1" << 0 << 50 << 250;
        QTest::newRow("verbose off by an empty text")
            << QByteArray(R"({"log_detail": ""})") << "-" << 0 << false << 3 << "A1" << 0 << 50 << 250;
        // Text is judged by being empty or not and its meaning plays no part, so even "no" turns
        // verbose on.
        QTest::newRow("verbose on by any other text")
            << QByteArray(R"({"log_detail": "no"})") << "-" << 0 << true << 3 << "A1" << 0 << 50 << 250;
        // The width is held to the control's 1 to 5 and the offset to -12 to 14 hours; an offset off
        // the half-hour grid and fractions of a minute are cut toward zero, as the command line does.
        QTest::newRow("width 7 shown and used as 5")
            << QByteArray(R"({"daily_index_digits": 7})") << "-" << 0 << true << 5 << "A1" << 0 << 50 << 250;
        // 342 minutes are 5.7 hours, between two half-hour steps. A stored value is kept as it is,
        // whereas 5.7 set in the control itself becomes 5.5.
        QTest::newRow("342 minutes kept") << QByteArray(R"({"tz_offset_minutes": 342})") << "-" << 0 << true
                                          << 3 << "A1" << 342 << 50 << 250;
        // Cutting toward zero gives -90; rounding down or to the nearest minute would give -91.
        QTest::newRow("fractional minutes cut") << QByteArray(R"({"tz_offset_minutes": -90.9})") << "-" << 0
                                                << true << 3 << "A1" << -90 << 50 << 250;
        // 5.99 * 60 = 359.4, cut to 359.
        QTest::newRow("fractional hours cut, not rounded")
            << QByteArray(R"({"tz_offset_hours": 5.99})") << "-" << 0 << true << 3 << "A1" << 359 << 50 << 250;
        // Hours given as text are read as a number: -0.999 * 60 = -59.94, cut to -59 where
        // rounding would give -60.
        QTest::newRow("hours as text cut") << QByteArray(R"({"tz_offset_hours": "-0.999"})") << "-" << 0
                                           << true << 3 << "A1" << -59 << 50 << 250;
        // The upper limit is 14 hours, 14 * 60 = 840 minutes; the lower one in the next row is -12
        // * 60 = -720.
        QTest::newRow("5000 minutes held to 840") << QByteArray(R"({"tz_offset_minutes": 5000})") << "-" << 0
                                                  << true << 3 << "A1" << 840 << 50 << 250;
        QTest::newRow("-1000 minutes held to -720") << QByteArray(R"({"tz_offset_minutes": -1000})") << "-" << 0
                                                    << true << 3 << "A1" << -720 << 50 << 250;
        // A number is not taken as a position in the template list; it counts as a wrong type.
        QTest::newRow("template as a number keeps A1") << QByteArray(R"({"naming_template_id": 2})") << "-" << 0
                                                       << true << 3 << "A1" << 0 << 50 << 250;
        // The limit also holds for the hours key: 15 * 60 = 900 is held to 840.
        QTest::newRow("15 hours held to 14")
            << QByteArray(R"({"tz_offset_hours": 15})") << "-" << 0 << true << 3 << "A1" << 840 << 50 << 250;
        // The page size is raised to its lower limit of 20 and the chunk size lowered to its upper
        // limit of 5000.
        QTest::newRow("sizes clamped")
            << QByteArray(R"({"file_list_page_size": 5, "file_list_render_chunk_size": 100000})") << "-" << 0
            << true << 3 << "A1" << 0 << 20 << 5000;
        // The variable wins over the 300 in the file and is then held to the lower limit, so 5
        // becomes 20.
        QTest::newRow("page size variable 5") << QByteArray(R"({"file_list_page_size": 300})") << "5" << 0
                                              << true << 3 << "A1" << 0 << 20 << 250;
        // The upper limit of the page size is 20000.
        QTest::newRow("page size variable 100000")
            << QByteArray() << "100000" << 0 << true << 3 << "A1" << 0 << 20000 << 250;
        // A variable that is no number still hides the file's value: the result is the default 50,
        // not 300.
        QTest::newRow("page size variable abc beats the file")
            << QByteArray(R"({"file_list_page_size": 300})") << "abc" << 0 << true << 3 << "A1" << 0 << 50
            << 250;
    }

    // Copying stored values into the controls changes them but writes nothing; the command-line
    // tool reads the same file into the same settings and runs with the same configuration.
    void stored_values_reach_the_controls()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, page_env);
        QFETCH(int, filter);
        QFETCH(bool, verbose);
        QFETCH(int, digits);
        QFETCH(QString, template_id);
        QFETCH(int, minutes);
        QFETCH(int, page_size);
        QFETCH(int, chunk_size);
        SettingsFile settings;
        if (!file.isEmpty())
            settings.write(file);
        // Set or removed before the window is built, because the page size is expected to be in
        // place as soon as the window exists.
        const ScopedEnv env("APP_FILE_LIST_PAGE_SIZE", page_env.toUtf8(), page_env != QStringLiteral("-"));
        // The chunk size variable is removed for all rows, so a value from the tester's own
        // environment cannot replace the expected one.
        const ScopedEnv chunk_env("APP_FILE_LIST_RENDER_CHUNK_SIZE", {}, false);

        MainWindow w;
        QCOMPARE(w.file_list()->format_combo()->currentIndex(), filter);
        QCOMPARE(w.log()->verbose_check()->isChecked(), verbose);
        QCOMPARE(w.rename_settings()->digits_spin()->value(), digits);
        // The control and the settings behind it are checked separately, since one could be right
        // while the other was never updated.
        QCOMPARE(w.settings().daily_index_digits, digits);
        QCOMPARE(w.rename_settings()->template_combo()->currentText(), template_id);
        QCOMPARE(name_template_text(w.settings().naming_template), template_id);
        // The settings keep the exact minutes while the control rounds to a tenth of an hour.
        // Minutes divided by 6 are tenths of an hour: 359 / 6 = 59.8, rounded to 60, shows as 6.0
        // while the settings still hold 359.
        QCOMPARE(w.settings().tz_offset_minutes, minutes);
        // The control shows one decimal.
        QCOMPARE(w.rename_settings()->tz_offset_spin()->value(), std::round(minutes / 6.0) / 10.0);
        QCOMPARE(w.settings().file_list_page_size, page_size);
        QCOMPARE(w.settings().file_list_render_chunk_size, chunk_size);
        QCOMPARE(w.rename_settings()->template_combo()->count(), 3);

        // The configuration handed to a run must carry the stored values, along with a conflict
        // policy, rollback switch and undo log names that are the same for every row.
        const AppConfig run = w.worker_config();
        QCOMPARE(run.daily_index_digits, digits);
        QCOMPARE(name_template_text(run.naming_template), template_id);
        QCOMPARE(run.tz_offset_minutes, minutes);
        QCOMPARE(run.conflict_policy, QStringLiteral("unique_suffix"));
        QVERIFY(run.auto_rollback_on_error);
        QCOMPARE(run.undo_log_dirname, QStringLiteral("vellamorine_recovery"));
        QCOMPARE(run.undo_log_prefix, QStringLiteral("rename_undo_"));

        // The same file is now read the way the command-line tool does it, and the result is
        // compared with the window's settings field by field.
        const ConfigMap stored = load_app_config_from(settings.path);
        const StartupSettings read = read_startup_settings(stored);
        QCOMPARE(w.settings().daily_index_digits, read.daily_index_digits);
        QCOMPARE(w.settings().naming_template, read.naming_template);
        QCOMPARE(w.settings().tz_offset_minutes, read.tz_offset_minutes);
        QCOMPARE(w.settings().format_filter_index, read.format_filter_index);
        QCOMPARE(w.settings().log_detail, read.log_detail);
        QCOMPARE(w.settings().use_metadata_cache, read.use_metadata_cache);
        // Default options stand for a command line without switches, so nothing but the stored
        // file shapes this configuration.
        const AppConfig cli = cli_run_config(CliOptions{}, stored);
        QCOMPARE(cli.daily_index_digits, run.daily_index_digits);
        QCOMPARE(cli.naming_template, run.naming_template);
        QCOMPARE(cli.tz_offset_minutes, run.tz_offset_minutes);
        QCOMPARE(cli.use_metadata_cache, run.use_metadata_cache);
        QCOMPARE(cli.conflict_policy, run.conflict_policy);
        QCOMPARE(cli.auto_rollback_on_error, run.auto_rollback_on_error);
        QCOMPARE(cli.undo_log_dirname, run.undo_log_dirname);
        QCOMPARE(cli.undo_log_prefix, run.undo_log_prefix);

        // Filling the controls makes them signal changes like a user's edit would; those must not
        // mark the settings as changed, or the close below would write the file.
        QVERIFY(!Peer::config_dirty(w));
        w.close();
        // A row without a file must not gain one by closing, and a row with a file must keep it
        // byte for byte, even where its text is broken or its values were corrected.
        QCOMPARE(settings.exists(), !file.isEmpty());
        QCOMPARE(settings.bytes(), file);
    }

    void a_change_is_on_disk_at_once_data()
    {
        // The control name picks the branch in the test, and the key is the entry that must then
        // hold the value. A name without a branch of its own ends in the last else, which switches
        // the verbose logs off.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // the key's JSON text after the change
        QTest::newRow("template") << "template"
                                  << "naming_template_id"
                                  << "\"A2\"";
        QTest::newRow("index width") << "digits"
                                     << "daily_index_digits"
                                     << "5";
        // The control is set in hours and the file stores minutes: -1.5 * 60 = -90.
        QTest::newRow("offset") << "offset"
                                << "tz_offset_minutes"
                                << "-90";
        QTest::newRow("filter") << "filter"
                                << "format_filter_index"
                                << "2";
        QTest::newRow("verbose logs") << "verbose"
                                      << "log_detail"
                                      << "false";
        QTest::newRow("metadata cache") << "cache"
                                        << "use_metadata_cache"
                                        << "false";
        QTest::newRow("ExifTool only") << "exiftool"
                                       << "exiftool_only"
                                       << "true";
        QTest::newRow("language") << "language"
                                  << "language"
                                  << "\"zh_CN\"";
        QTest::newRow("help pane folded") << "help"
                                          << "help_pane_collapsed"
                                          << "true";
        QTest::newRow("photo pane hidden") << "photos"
                                           << "photo_pane_shown"
                                           << "false";
    }

    // Each setting is written the moment it changes, over the file read at start-up: a key of another
    // tool keeps its value and its place.
    void a_change_is_on_disk_at_once()
    {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QString, value);
        SettingsFile settings;
        // One known key stands between two foreign ones, so both the foreign values and the order
        // of all three can be checked after the write.
        settings.write(
            R"({"other_tool": {"window": [1, 2]}, "naming_template_id": "A1", "zz_note": "keep"})");

        MainWindow w;
        // Each branch moves its control away from the value it has at start, since a Qt control
        // signals only a real change; setting the width to 3, for example, would write nothing.
        if (control == QStringLiteral("template"))
            w.rename_settings()->template_combo()->setCurrentIndex(1);
        else if (control == QStringLiteral("digits"))
            w.rename_settings()->digits_spin()->setValue(5);
        else if (control == QStringLiteral("offset"))
            w.rename_settings()->tz_offset_spin()->setValue(-1.5);
        else if (control == QStringLiteral("filter"))
            w.file_list()->format_combo()->setCurrentIndex(2);
        else if (control == QStringLiteral("cache"))
            w.rename_settings()->metadata_cache_check()->setChecked(false);
        else if (control == QStringLiteral("exiftool"))
            w.rename_settings()->exiftool_only_check()->setChecked(true);
        else if (control == QStringLiteral("language")) {
            // The question to restart, in the language chosen: "Later".
            MessageBoxAnswerer later({ QStringLiteral("稍后") });
            // The answerer has to exist before the action is triggered, because the question
            // appears during that call; exactly one box must have been seen.
            w.findChild<QAction *>(QStringLiteral("language_zh_CN_action"))->trigger();
            QCOMPARE(later.seen.size(), 1);
        }
        else if (control == QStringLiteral("help"))
            w.findChild<QAction *>(QStringLiteral("help_pane_action"))->trigger();
        else if (control == QStringLiteral("photos"))
            QTest::mouseClick(w.preview()->photo_pane_button(), Qt::LeftButton);
        else
            w.log()->verbose_check()->setChecked(false);

        // The mark stays set although the file is already written; the write at close depends on
        // it.
        QVERIFY(Peer::config_dirty(w));
        const ConfigMap stored = settings.map();
        // The value is compared as JSON text, so its type counts too: 5 as a number differs from
        // "5" as a text, which keeps its quotes.
        QCOMPARE(QString::fromStdString(stored.at(key.toStdString()).dump()), value);
        // One change writes all the settings, not just the changed one. The three keys already in
        // the file keep their places in front and the twelve missing ones follow in a fixed order.
        QCOMPARE(settings.keys(),
            QStringList({ "other_tool", "naming_template_id", "zz_note", "daily_index_digits",
                "tz_offset_minutes", "tz_offset_hours", "format_filter_index", "log_detail",
                "use_metadata_cache", "exiftool_only", "file_list_page_size", "file_list_render_chunk_size",
                "language", "help_pane_collapsed", "photo_pane_shown" }));
        // The value is written out without blanks, so the spacing of the original text does not
        // matter here, only its content.
        QCOMPARE(
            QString::fromStdString(stored.at("other_tool").dump()), QStringLiteral("{\"window\":[1,2]}"));
        QCOMPARE(QString::fromStdString(stored.at("zz_note").dump()), QStringLiteral("\"keep\""));
        // The file holds exactly the text made from the window's own map, so what is in memory and
        // what is on disk cannot differ after a change.
        QCOMPARE(settings.bytes(), QByteArray::fromStdString(config_to_text(Peer::stored_settings_map(w))));
    }

    void metadata_cache_setting_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("on");
        QTest::newRow("on by default") << QByteArray() << true;
        QTest::newRow("off") << QByteArray(R"({"use_metadata_cache": false})") << false;
        // A number is accepted as a switch, with 0 meaning off, as for the verbose logs.
        QTest::newRow("off by 0") << QByteArray(R"({"use_metadata_cache": 0})") << false;
        QTest::newRow("on") << QByteArray(R"({"use_metadata_cache": true})") << true;
    }

    // The stored switch reaches the checkbox and the worker's configuration.
    void metadata_cache_setting()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, on);
        SettingsFile settings;
        if (!file.isEmpty())
            settings.write(file);
        MainWindow w;
        QCOMPARE(w.rename_settings()->metadata_cache_check()->isChecked(), on);
        // A run takes the switch from the worker's configuration, so a correct checkbox alone
        // would not be enough.
        QCOMPARE(w.worker_config().use_metadata_cache, on);
        QCOMPARE(w.rename_settings()->metadata_cache_check()->text(), QStringLiteral("Use metadata cache"));
    }

    void exiftool_only_setting_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("on");
        // This switch starts off, unlike the metadata cache.
        QTest::newRow("off by default") << QByteArray() << false;
        QTest::newRow("on") << QByteArray(R"({"exiftool_only": true})") << true;
    }

    // "Read photos with ExifTool only": the stored switch reaches the check box and the worker's
    // configuration, and so does a click on it; a preview stays valid (both readers agree).
    void exiftool_only_setting()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, on);
        SettingsFile settings;
        if (!file.isEmpty())
            settings.write(file);
        MainWindow w;
        // The visibility check and the mouse click further down need a window that is shown.
        w.show();
        QCheckBox *check = w.rename_settings()->exiftool_only_check();
        QCOMPARE(check->isChecked(), on);
        QCOMPARE(w.worker_config().exiftool_only, on);
        QCOMPARE(check->accessibleName(), QStringLiteral("Read photos with ExifTool only"));
        QVERIFY(check->toolTip().contains(QStringLiteral("libexiv2")));
        QVERIFY(check->isVisible());
        // The phase is set directly, which spares a real preview run; the test only needs to see
        // whether the click changes it.
        Peer::set_phase(w, Phase::Previewed);
        // A check box reacts only to clicks on its box and text, and the widget can be wider than
        // both, so the click goes near the left edge at half height instead of the centre.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        QCOMPARE(w.worker_config().exiftool_only, !on);
        // The click has already reached the file, without closing the window.
        QCOMPARE(settings.map().at("exiftool_only").get<bool>(), !on);
        QCOMPARE(Peer::state(w).phase, Phase::Previewed);
    }

    // "tz_offset_hours" 5.5 alone gives both keys after the next write; the width and template are
    // written as the run will use them.
    void written_offset_carries_minutes_and_hours()
    {
        SettingsFile settings;
        // The file has no minutes and no width, and its template id is unknown, so the write below
        // has to fill in or correct all three.
        settings.write(R"({"tz_offset_hours": 5.5, "naming_template_id": "b2"})");
        MainWindow w;
        // Any change would do here: it is made only to trigger a write, and every setting goes
        // along with it.
        w.log()->verbose_check()->setChecked(false);
        const ConfigMap stored = settings.map();
        // The minutes are worked out from the hours, 5.5 * 60 = 330, and the hours are written
        // back unchanged.
        QCOMPARE(stored.at("tz_offset_minutes").get<int>(), 330);
        QCOMPARE(stored.at("tz_offset_hours").get<double>(), 5.5);
        // The unknown "b2" is replaced in the file by the A1 actually in use, and the missing
        // width appears as its default 3.
        QCOMPARE(stored.at("naming_template_id").get<std::string>(), std::string("A1"));
        QCOMPARE(stored.at("daily_index_digits").get<int>(), 3);
    }

    void offset_held_to_half_hours_data()
    {
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("shown");
        QTest::addColumn<int>("minutes");
        // The nearest half hour wins: 5.7 is 0.2 from 5.5 and 0.3 from 6.0.
        QTest::newRow("5.7 becomes 5.5") << 5.7 << 5.5 << 330;
        // 5.8 is 0.2 from 6.0 and 0.3 from 5.5, so this one goes up.
        QTest::newRow("5.8 becomes 6.0") << 5.8 << 6.0 << 360;
        // Negative offsets also go to the nearest step: -3.2 is 0.2 from -3.0 and 0.3 from -3.5.
        QTest::newRow("-3.2 becomes -3.0") << -3.2 << -3.0 << -180;
        // The range applies as well as the steps: -13 is a whole hour but lies below the lowest
        // offset.
        QTest::newRow("-13 is held at -12") << -13.0 << -12.0 << -720;
        // The highest offset is itself allowed and must not be moved.
        QTest::newRow("14.0 stays") << 14.0 << 14.0 << 840;
    }

    void offset_held_to_half_hours()
    {
        QFETCH(double, typed);
        QFETCH(double, shown);
        QFETCH(int, minutes);
        SettingsFile settings;
        // The window starts without a settings file, so the file read further down was created by
        // the change of the offset.
        MainWindow w;
        w.rename_settings()->tz_offset_spin()->setValue(typed);
        // The control has to show the corrected value too, or it would differ from the offset a
        // run uses.
        QCOMPARE(w.rename_settings()->tz_offset_spin()->value(), shown);
        QCOMPARE(w.settings().tz_offset_minutes, minutes);
        QCOMPARE(settings.map().at("tz_offset_minutes").get<int>(), minutes);
        // Both keys are written from the same corrected offset, for example 330 and 5.5 for a
        // typed 5.7.
        QCOMPARE(settings.map().at("tz_offset_hours").get<double>(), minutes / 60.0);
        QCOMPARE(w.worker_config().tz_offset_minutes, minutes);
    }

    // Typing into the control goes the same way as setting it.
    void offset_typed_by_keyboard()
    {
        SettingsFile settings;
        MainWindow w;
        // Selecting everything first makes the typed text replace the old value instead of being
        // added to it.
        QTest::keyClick(w.rename_settings()->tz_offset_spin(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.rename_settings()->tz_offset_spin(), QStringLiteral("5.8"));
        // Return ends the editing; the value and the minutes are checked only after it, when 5.8
        // has become 6.0 and 360 minutes.
        QTest::keyClick(w.rename_settings()->tz_offset_spin(), Qt::Key_Return);
        QCOMPARE(w.rename_settings()->tz_offset_spin()->value(), 6.0);
        QCOMPARE(w.settings().tz_offset_minutes, 360);
    }

    void change_after_a_preview_invalidates_it_data()
    {
        // These four settings affect which files are taken or what they will be called, so the
        // names shown by an earlier preview may be wrong after a change.
        QTest::addColumn<QString>("control");
        QTest::newRow("template") << "template";
        QTest::newRow("index width") << "digits";
        QTest::newRow("offset") << "offset";
        QTest::newRow("filter") << "filter";
    }

    // A preview made with other settings no longer holds: its rows go and "Start Rename" is off.
    void change_after_a_preview_invalidates_it()
    {
        QFETCH(QString, control);
        SettingsFile settings;
        MainWindow w;
        // The state after a preview is put together by hand: a selected path, one row, a plan and
        // the phase. No files are read, so the path need not exist.
        Peer::selected_paths(w) = { QStringLiteral("/photos") };
        w.preview()->display_preview(
            { PreviewRow { QStringLiteral("a.jpg"), QStringLiteral("2016-08-16___001__a.jpg"),
                QStringLiteral("/photos"), std::make_shared<FileInfo>(), 0 } });
        // An empty plan is enough, because the test only asks later whether a plan is still held.
        Peer::plan_cache(w) = std::make_shared<PreviewPlan>();
        Peer::set_phase(w, Phase::Previewed);
        // Checked before the change, so that the button being off afterwards is known to come from
        // the change.
        QVERIFY(w.preview()->start_button()->isEnabled());

        // Each branch picks a value other than the default at start (template A1, width 3, offset
        // 0, filter 0), otherwise no change would be signalled and the preview would stay.
        if (control == QStringLiteral("template"))
            w.rename_settings()->template_combo()->setCurrentIndex(2);
        else if (control == QStringLiteral("digits"))
            w.rename_settings()->digits_spin()->setValue(4);
        else if (control == QStringLiteral("offset"))
            w.rename_settings()->tz_offset_spin()->setValue(2.0);
        else
            w.file_list()->format_combo()->setCurrentIndex(1);

        // Only leaving the Previewed phase matters here; the test does not fix which phase
        // follows.
        QVERIFY(Peer::state(w).phase != Phase::Previewed);
        QVERIFY(w.preview()->rows().isEmpty());
        // The cached plan has to go along with the rows, or a later start could still use the old
        // names.
        QVERIFY(!Peer::plan_cache(w));
        QVERIFY(!w.preview()->start_button()->isEnabled());
        // The selected path is still there, so a new preview can be made right away.
        QVERIFY(w.preview()->preview_button()->isEnabled());
    }

    // Closing writes once more after a change (even if the file went away meanwhile), and never
    // without one.
    void written_at_close_only_after_a_change()
    {
        SettingsFile settings;
        settings.write(R"({"daily_index_digits": 2})");
        {
            // This window lives in its own block, so it is both closed and destroyed before the
            // file is compared; neither step may write.
            MainWindow w;
            w.close();
        }
        // Compared as bytes: a write would have added the other settings even with the width
        // unchanged.
        QCOMPARE(settings.bytes(), QByteArray(R"({"daily_index_digits": 2})"));

        MainWindow w;
        // This already writes the file once; removing it next makes sure that what is found after
        // the close comes from the close itself.
        w.rename_settings()->template_combo()->setCurrentIndex(2);
        QVERIFY(QFile::remove(settings.path));
        w.close();
        QVERIFY(settings.exists());
        QCOMPARE(settings.map().at("naming_template_id").get<std::string>(), std::string("A3"));
        // The file was gone, so the width 2 can only come from what the window read at start-up
        // and kept in memory.
        QCOMPARE(settings.map().at("daily_index_digits").get<int>(), 2);

        // The next start finds the settings again.
        MainWindow again;
        // A new window reads the rewritten file: template index 2 comes back as A3, together with
        // the width that was never touched in the window.
        QCOMPARE(again.rename_settings()->template_combo()->currentText(), QStringLiteral("A3"));
        QCOMPARE(again.rename_settings()->digits_spin()->value(), 2);
    }
};

QTEST_MAIN(TestWindowSettings)
#include "test_window_settings.moc"
