// The window in Chinese (LANG=zh_CN.UTF-8) and in English (LANG=C): menus, buttons, the two
// questions before a rename and the log are in that language, and no text of the window is in the
// other one.
#include "records/language.h"
#include "config/app_config_io.h"
#include "main_window_peer.h"
#include "media_fixtures.h"
#include "message_box_answerer.h"
#include "test_support.h"
#include "window/app_startup.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"

#include <QAbstractButton>
#include <QFile>
#include <QHash>
#include <QKeySequence>
#include <QSet>
#include <QXmlStreamReader>
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTextDocument>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr int RUN_TIMEOUT_MS = 180000;

bool has_chinese(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Words a Chinese window keeps as they are: names of programs, formats and keys, and the examples
// of the help pages (folder names such as "Paris___Eiffel_Tower").
const QStringList KEPT_WORDS = { "Vellamorine", "ExifTool", "libexiv2", "English", "PgUp", "PgDn", "Paris",
    "Eiffel", "Tower", "JPEG", "HEIC", "RAW", "Live", "Photo", "YYYY", "MM", "DD", "HH", "SS", "YYYYMMDD",
    "PANO", "LIVE", "HHMMSS", "STORY", "LINE", "CSV" };

// The English words of a text, leaving out anything that looks like a name: a piece holding a digit,
// an underscore, a dot, a slash or a colon between letters (file names, paths, templates, times).
QStringList english_words(const QString &text)
{
    static const QRegularExpression pieces(QStringLiteral("[A-Za-z0-9_./\\\\:+-]+"));
    static const QRegularExpression name_like(QStringLiteral("[0-9_./\\\\]|[A-Za-z]:[A-Za-z]"));
    QStringList words;
    auto it = pieces.globalMatch(text);
    while (it.hasNext()) {
        const QString piece = it.next().captured();
        if (name_like.match(piece).hasMatch())
            continue;
        for (const QString &word :
            piece.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts)) {
            if (word.size() >= 2 && !KEPT_WORDS.contains(word)
                && !QRegularExpression(QStringLiteral("^A[1-3]$")).match(word).hasMatch())
                words << word;
        }
    }
    return words;
}

QString plain(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void add_menu_texts(QMenu *menu, QStringList &texts)
{
    texts << menu->title();
    for (QAction *action : menu->actions()) {
        texts << action->text() << action->toolTip();
        if (action->menu())
            add_menu_texts(action->menu(), texts);
    }
}

// Every text a person can see in the window: titles, labels, buttons, tabs, headers, items, tooltips,
// the menus and the log.
QStringList visible_texts(MainWindow &window)
{
    QStringList texts { window.windowTitle(), window.statusBar()->currentMessage() };
    for (QAction *action : window.menuBar()->actions()) {
        if (action->menu())
            add_menu_texts(action->menu(), texts);
    }
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        texts << widget->toolTip();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << plain(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        } else if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
            texts << edit->toPlainText() << edit->placeholderText();
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            if (header->model()) {
                for (int i = 0; i < header->count(); ++i)
                    texts << header->model()->headerData(i, header->orientation()).toString();
            }
        }
    }
    texts.removeAll(QString());
    return texts;
}

// A menu text as a person reads it: without its mnemonic ("&File", "文件(&F)") and without the "…" of
// an item that opens a box.
QString spoken(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&[A-Za-z]\\)")));
    text.remove(u'&');
    for (const QString &dots : { QStringLiteral("…"), QStringLiteral("...") }) {
        if (text.endsWith(dots))
            text.chop(dots.size());
    }
    return text.trimmed();
}

// Every menu of the window with its items, by spoken title.
QHash<QString, QStringList> menu_items(MainWindow &window)
{
    QHash<QString, QStringList> menus;
    for (QAction *top : window.menuBar()->actions()) {
        QStringList items;
        for (QAction *action : top->menu()->actions()) {
            if (!action->isSeparator())
                items << spoken(action->text());
        }
        menus.insert(spoken(top->text()), items);
    }
    return menus;
}

// The mnemonic letter of each item of a menu: every item has one, and no two share it.
void check_mnemonics(const QString &where, const QList<QAction *> &actions)
{
    QSet<QString> letters;
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        QVERIFY2(!mnemonic.isEmpty(), qPrintable(where + QStringLiteral(": no mnemonic in ") + action->text()));
        const QString letter = mnemonic.toString().toUpper();
        QVERIFY2(!letters.contains(letter),
            qPrintable(where + QStringLiteral(": ") + letter + QStringLiteral(" taken twice, at ") + action->text()));
        letters.insert(letter);
        if (action->menu())
            check_mnemonics(where + QStringLiteral(" > ") + action->text(), action->menu()->actions());
    }
}

// Every text of a catalogue in the given language (the English sources or the Chinese translations),
// with the escapes of rich text undone.
QStringList catalogue_texts(bool chinese)
{
    QFile file(QStringLiteral(VELLAMORINE_TRANSLATIONS_DIR "/vellamorine_zh_CN.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    QXmlStreamReader xml(&file);
    const QString wanted = chinese ? QStringLiteral("translation") : QStringLiteral("source");
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == wanted || (chinese && xml.name() == QStringLiteral("numerusform")))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    }
    return texts;
}

} // namespace

class TestWindowLanguage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_folder;

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY(m_work.isValid());
        m_folder = m_work.filePath(QStringLiteral("trip"));
        make_stamped_jpegs(m_folder, 3, QDateTime(QDate(2023, 5, 1), QTime(9, 0), Qt::UTC), 60);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(m_folder + QStringLiteral("/no_time.jpg")));
    }

    void cleanupTestCase() { install_translators(*qApp, QStringLiteral("en")); }

    // A language chosen in the menu asks, in that language, whether to restart now; "Later" keeps the
    // window, "Restart now" starts the program again on the same selection and closes this window.
    void language_choice_offers_restart()
    {
        install_translators(*qApp, QStringLiteral("en"));
        MainWindow window;
        window.show();
        QStringList started;
        window.start_detached_request = [&started](const QString &program, const QStringList &arguments) {
            started << (QStringList { program } + arguments).join(u'|');
            return true;
        };
        Peer::selected_paths(window) = QStringList { m_folder };

        {
            // Each answerer is gone before the next question, so that only one of them answers it.
            MessageBoxAnswerer later({ QStringLiteral("稍后") });
            window.findChild<QAction *>(QStringLiteral("language_zh_CN_action"))->trigger();
            QCOMPARE(later.seen.size(), 1);
            QCOMPARE(later.seen[0].buttons, (QStringList { QStringLiteral("立即重新启动"), QStringLiteral("稍后") }));
            QVERIFY2(has_chinese(later.seen[0].text), qPrintable(later.seen[0].text));
            QVERIFY(started.isEmpty());
            QVERIFY(window.isVisible());
            QCOMPARE(window.settings().language, QStringLiteral("zh_CN"));
        }

        MessageBoxAnswerer restart({ QStringLiteral("Restart now") });
        window.findChild<QAction *>(QStringLiteral("language_en_action"))->trigger();
        QCOMPARE(restart.seen.size(), 1);
        QCOMPARE(restart.seen[0].buttons, (QStringList { QStringLiteral("Restart now"), QStringLiteral("Later") }));
        QCOMPARE(started, QStringList { QCoreApplication::applicationFilePath() + u'|' + m_folder });
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(read_startup_settings(load_app_config()).language, QStringLiteral("en"));

        // Back to the system's language for the cases after this one.
        MessageBoxAnswerer system({ QStringLiteral("Later") });
        window.findChild<QAction *>(QStringLiteral("language_system_action"))->trigger();
        QCOMPARE(read_startup_settings(load_app_config()).language, QStringLiteral("system"));
    }

    // A text that tells the way to a menu item ("Recovery > Run History") names it as the menu does.
    void menu_paths_in_texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Chinese") << QStringLiteral("zh_CN");
    }

    void menu_paths_in_texts()
    {
        QFETCH(QString, language);
        const bool chinese = language == QLatin1String("zh_CN");
        QVERIFY(install_translators(*qApp, language));
        MainWindow window;
        const QHash<QString, QStringList> menus = menu_items(window);
        install_translators(*qApp, QStringLiteral("en"));
        const QStringList texts = catalogue_texts(chinese);
        QVERIFY(texts.size() > 300);
        int paths = 0;
        for (const QString &text : texts) {
            for (auto menu = menus.cbegin(); menu != menus.cend(); ++menu) {
                const QString lead = menu.key() + QStringLiteral(" > ");
                for (qsizetype at = text.indexOf(lead); at >= 0; at = text.indexOf(lead, at + 1)) {
                    const QString rest = text.mid(at + lead.size());
                    const bool found = std::any_of(menu->cbegin(), menu->cend(),
                        [&rest](const QString &item) { return rest.startsWith(item); });
                    QVERIFY2(found, qPrintable(QStringLiteral("not in the menu %1: %2").arg(menu.key(), text)));
                    ++paths;
                }
            }
        }
        QVERIFY2(paths >= 4, qPrintable(QString::number(paths)));
    }

    void one_language_data()
    {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QStringList>("buttons"); // Preview, Start Rename, Verbose logs
        QTest::addColumn<QStringList>("questions"); // the two titles before a rename
        QTest::newRow("Chinese") << QByteArray("zh_CN.UTF-8") << true << QStringList { "文件", "恢复", "帮助" }
                                 << QStringList { "预览重命名", "开始重命名", "详细日志" }
                                 << QStringList { "确认", "再次确认" };
        QTest::newRow("English") << QByteArray("C") << false << QStringList { "File", "Recovery", "Help" }
                                 << QStringList { "Preview Renames", "Start Rename", "Verbose logs" }
                                 << QStringList { "Confirm", "Confirm Again" };
    }

    void one_language()
    {
        QFETCH(QByteArray, lang);
        QFETCH(bool, chinese);
        QFETCH(QStringList, menus);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, questions);
        qputenv("LANG", lang);
        for (const char *name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES" })
            qunsetenv(name);
        apply_application_language(*qApp);

        MainWindow window;
        window.show();
        QStringList menu_titles;
        for (QAction *action : window.menuBar()->actions())
            menu_titles << spoken(action->text());
        QCOMPARE(menu_titles, menus);
        // Each menu and each item is reached with its letter, in either language (a Chinese title
        // carries the Latin letter), and no two in one menu share one.
        check_mnemonics(QStringLiteral("menu bar"), window.menuBar()->actions());
        QCOMPARE(window.preview()->preview_button()->text(), buttons.at(0));
        QCOMPARE(window.preview()->start_button()->text(), buttons.at(1));
        QCOMPARE(window.log()->verbose_check()->text(), buttons.at(2));

        // Select, preview: the log's summary is in the window's language.
        window.dialogs().folder_dialog = [this](const QString &, const QString &) { return m_folder; };
        QTest::mouseClick(window.file_list()->folder_button(), Qt::LeftButton);
        QTRY_COMPARE(Peer::selected_paths(window), QStringList { m_folder });
        QTest::mouseClick(window.preview()->preview_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.last_run_reported(), RUN_TIMEOUT_MS);
        QCOMPARE(Peer::state(window).phase, Phase::Previewed);
        const QString log = window.log()->log_view()->toPlainText();
        const QString ready
            = chinese ? QStringLiteral("预览就绪：3 个文件") : QStringLiteral("Preview ready: 3 files");
        QVERIFY2(log.contains(ready), qPrintable(log));
        // The file without a capture time is counted where the user looks: the status line (whose
        // tooltip names it) and the question before the rename.
        const QString skipped = chinese ? QStringLiteral("跳过 1 个文件：没有拍摄时间")
                                        : QStringLiteral("1 file is skipped: no capture time");
        QVERIFY2(window.statusBar()->currentMessage().contains(skipped),
            qPrintable(window.statusBar()->currentMessage()));
        QVERIFY(window.statusBar()->toolTip().contains(QStringLiteral("no_time.jpg")));
        QTRY_VERIFY2(window.file_list()->list_view()->toPlainText().contains(skipped),
            qPrintable(window.file_list()->list_view()->toPlainText()));

        // The two questions before a rename, answered Yes then No: nothing is renamed.
        MessageBoxAnswerer answers;
        answers.plan({ QMessageBox::Yes, QMessageBox::No });
        QTest::mouseClick(window.preview()->start_button(), Qt::LeftButton);
        QTRY_VERIFY(answers.all_answered());
        QCOMPARE(answers.seen.size(), 2);
        QVERIFY2(answers.seen.at(0).text.contains(skipped), qPrintable(answers.seen.at(0).text));
        for (int i = 0; i < 2; ++i) {
            const SeenBox &box = answers.seen.at(i);
            QCOMPARE(box.title, questions.at(i));
            QStringList texts = box.buttons;
            texts << box.text;
            for (const QString &text : texts) {
                if (chinese)
                    QVERIFY2(english_words(text).isEmpty(), qPrintable(text));
                else
                    QVERIFY2(!has_chinese(text), qPrintable(text));
            }
        }
        QCOMPARE(Peer::state(window).phase, Phase::Previewed);

        // No visible text of the window is in the other language.
        const QStringList texts = visible_texts(window);
        QVERIFY(texts.size() > 40);
        for (const QString &text : texts) {
            if (chinese)
                QVERIFY2(english_words(text).isEmpty(),
                    qPrintable(text + QStringLiteral(" <- ") + english_words(text).join(u' ')));
            else
                QVERIFY2(!has_chinese(QString(text).remove(QStringLiteral("中文"))), qPrintable(text));
        }

        // The run's summary counts the skipped file too, in the box and in the status line; the undo
        // puts the folder back for the next language.
        const QStringList before = list_names(m_folder);
        answers.plan({ QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok });
        QTest::mouseClick(window.preview()->start_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(answers.all_answered(), RUN_TIMEOUT_MS);
        QCOMPARE(answers.seen.size(), 5);
        QVERIFY2(answers.seen.at(4).text.contains(skipped), qPrintable(answers.seen.at(4).text));
        QVERIFY2(window.statusBar()->currentMessage().contains(skipped),
            qPrintable(window.statusBar()->currentMessage()));
        answers.plan({ QMessageBox::Yes, QMessageBox::Ok });
        QTest::mouseClick(window.preview()->undo_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(answers.all_answered(), RUN_TIMEOUT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(list_names(m_folder), before, RUN_TIMEOUT_MS);
    }
};

QTEST_MAIN(TestWindowLanguage)
#include "test_window_language.moc"
