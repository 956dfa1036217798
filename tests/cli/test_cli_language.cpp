// The command-line tool in English and in Chinese: the same lines shown, each in one language, and
// JSON that is the same byte for byte whatever the language.
#include "cli_run.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QString ENGLISH = QStringLiteral("C.UTF-8");
const QString CHINESE = QStringLiteral("zh_CN.UTF-8");

bool has_chinese(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

QStringList lines_of(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
}

// English words of the program's own texts; file names and paths in the lines are the test's own
// and hold none of them.
const QRegularExpression ENGLISH_WORDS(
    QStringLiteral("\\b(files?|Found|Skipped|skipped|Error|Warning|Metadata|renamed|Undo|read|with)\\b"));

} // namespace

class TestCliLanguage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_work;
    QString m_folder;

    CliRun run(const QString &language, const QStringList &arguments, const QString &home = QString()) const
    {
        QProcessEnvironment env = cli_environment(home.isEmpty() ? m_home.path() : home);
        env.insert(QStringLiteral("LANG"), language);
        return run_cli_in(env, arguments);
    }

    // Each line in its language: English lines hold no Chinese; Chinese lines none of the program's
    // English words.
    static void check_language(const QStringList &lines, const QString &language)
    {
        for (const QString &line : lines) {
            if (language == ENGLISH)
                QVERIFY2(!has_chinese(line), qPrintable(line));
            else
                QVERIFY2(!ENGLISH_WORDS.match(line).hasMatch(), qPrintable(line));
        }
    }

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY(m_home.isValid() && m_work.isValid());
        m_folder = m_work.filePath(QStringLiteral("trip"));
        make_stamped_jpegs(m_folder, 3, QDateTime(QDate(2023, 5, 1), QTime(9, 0), Qt::UTC), 60);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(m_folder + QStringLiteral("/no_time.jpg")));
    }

    void preview_in_both_languages_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("text") << QStringList { "preview", "--no-cache" };
        QTest::newRow("verbose") << QStringList { "preview", "--no-cache", "--verbose" };
        QTest::newRow("json") << QStringList { "preview", "--no-cache", "--json" };
        QTest::newRow("json, verbose") << QStringList { "preview", "--no-cache", "--json", "--verbose" };
    }

    // The same rows and the same log lines in both languages; --lang gives what the locale gives.
    void preview_in_both_languages()
    {
        QFETCH(QStringList, arguments);
        arguments << m_folder;
        const CliRun en = run(ENGLISH, arguments);
        const CliRun zh = run(CHINESE, arguments);
        const CliRun flag = run(ENGLISH, QStringList { "--lang", "zh_CN" } + arguments);
        const CliRun flag_en = run(CHINESE, QStringList { "--lang=en" } + arguments);
        QCOMPARE(en.exit_code, 0);
        QCOMPARE(zh.exit_code, 0);
        QCOMPARE(flag.out, zh.out);
        QCOMPARE(flag.err, zh.err);
        QCOMPARE(flag_en.out, en.out);
        QCOMPARE(flag_en.err, en.err);

        const QStringList en_err = lines_of(en.err);
        const QStringList zh_err = lines_of(zh.err);
        QCOMPARE(zh_err.size(), en_err.size());
        check_language(en_err, ENGLISH);
        check_language(zh_err, CHINESE);
        if (arguments.contains(QStringLiteral("--verbose")))
            QVERIFY(has_chinese(zh.err));

        if (arguments.contains(QStringLiteral("--json"))) {
            QCOMPARE(zh.out, en.out);
            return;
        }
        const QStringList en_out = lines_of(en.out);
        const QStringList zh_out = lines_of(zh.out);
        QCOMPARE(zh_out.size(), en_out.size());
        check_language(en_out, ENGLISH);
        check_language(zh_out, CHINESE);
        // The rows (file names) are the same; only the headings change.
        const auto rows = [](const QStringList &lines) {
            QStringList kept;
            for (const QString &line : lines) {
                if (line.contains(QStringLiteral("->")) || line.startsWith(QStringLiteral("  /")))
                    kept << line;
            }
            return kept;
        };
        QCOMPARE(rows(zh_out), rows(en_out));
        QVERIFY(en_out.contains(QStringLiteral("Skipped (missing capture time):")));
        QVERIFY(zh_out.contains(QStringLiteral("已跳过（缺少拍摄时间）：")));
    }

    // A rename, its undo and the rename again: the JSON of both languages is the same but for the
    // undo log's file, and the text report is in the language asked for.
    void rename_in_both_languages()
    {
        const QString folder = m_work.filePath(QStringLiteral("rename"));
        QDir().mkpath(folder);
        for (const QString &name : QDir(m_folder).entryList(QDir::Files))
            QVERIFY(QFile::copy(m_folder + u'/' + name, folder + u'/' + name));
        const QStringList before = QDir(folder).entryList(QDir::Files, QDir::Name);

        QByteArray json[2];
        const QString languages[2] = { ENGLISH, CHINESE };
        for (int i = 0; i < 2; ++i) {
            const CliRun renamed = run(languages[i], { "rename", "--yes", "--no-cache", "--json", folder });
            QCOMPARE(renamed.exit_code, 0);
            QJsonObject object = QJsonDocument::fromJson(renamed.out).object();
            QVERIFY(object.value(QStringLiteral("undo_log")).toString().endsWith(QStringLiteral(".jsonl")));
            json[i] = renamed.out;
            json[i].replace(object.value(QStringLiteral("undo_log")).toString().toUtf8(), "LOG");
            const CliRun undone = run(languages[i], { "undo", "--yes", "--latest" });
            QCOMPARE(undone.exit_code, 0);
            check_language(lines_of(undone.err), languages[i]);
            QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), before);
        }
        QCOMPARE(json[1], json[0]);

        const CliRun zh = run(CHINESE, { "rename", "--yes", "--no-cache", folder });
        QCOMPARE(zh.exit_code, 0);
        const QStringList err = lines_of(zh.err);
        check_language(err, CHINESE);
        QVERIFY2(err.contains(QStringLiteral("已完成：已重命名 3 个文件。")), zh.err.constData());
        QVERIFY(err.last().startsWith(QStringLiteral("撤销日志：")));
        QVERIFY(run(ENGLISH, { "undo", "--yes", "--latest" }).exit_code == 0);
    }

    // A recovery folder that cannot be made: the rename stops before touching a file and says why
    // once, in one language.
    void failure_in_one_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("line");
        QTest::newRow("English") << ENGLISH << "Error: cannot create undo log file (cannot create folder ";
        QTest::newRow("Chinese") << CHINESE << "错误：无法创建撤销日志文件（无法创建文件夹 ";
    }

    void failure_in_one_language()
    {
        QFETCH(QString, language);
        QFETCH(QString, line);
        QTemporaryDir home;
        QFile blocker(home.filePath(QStringLiteral("vellamorine_recovery")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QStringList before = QDir(m_folder).entryList(QDir::Files, QDir::Name);
        const CliRun result
            = run(language, { "rename", "--yes", "--verbose", "--no-cache", m_folder }, home.path());
        QCOMPARE(result.exit_code, 1);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files, QDir::Name), before);
        const QStringList err = lines_of(result.err);
        check_language(err, language);
        const qsizetype naming
            = std::count_if(err.begin(), err.end(), [&](const QString &l) { return l.startsWith(line); });
        QVERIFY2(naming == 1, result.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliLanguage)
#include "test_cli_language.moc"
