/*
 * Checks which language is chosen, "en" or "zh_CN", for a stored choice and a set of locale
 * variables. Each row passes through read_startup_settings, resolve_language and
 * settings_to_config in turn, so reading, choosing and writing back are covered together.
 * resolve_language gets the variables from a map and not from the process.
 */
#include "config/app_config_io.h"
#include "records/language.h"

#include <QHash>
#include <QTest>

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void language_choice_data()
    {
        QTest::addColumn<QString>("stored"); // the settings file's "language", or empty for none
        QTest::addColumn<QStringList>("env"); // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        QTest::addColumn<QString>("language");
        QTest::newRow("nothing set") << "" << QStringList { "", "", "", "" } << "en";
        QTest::newRow("LANG Chinese") << "" << QStringList { "", "", "", "zh_CN.UTF-8" } << "zh_CN";
        // zh_TW also leads to zh_CN: the match is on the language, not the country.
        QTest::newRow("LANG Taiwanese Chinese") << "" << QStringList { "", "", "", "zh_TW.UTF-8" } << "zh_CN";
        QTest::newRow("LANG C") << "" << QStringList { "", "", "", "C" } << "en";
        QTest::newRow("LC_MESSAGES before LANG")
            << "" << QStringList { "", "", "en_US.UTF-8", "zh_CN.UTF-8" } << "en";
        QTest::newRow("LC_ALL before both")
            << "" << QStringList { "", "zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8" } << "zh_CN";
        QTest::newRow("LANGUAGE first") << "" << QStringList { "zh_CN:en", "", "", "en_US.UTF-8" } << "zh_CN";
        // en_GB counts as English and ends the search, so zh_CN later in the list is not reached.
        QTest::newRow("LANGUAGE list, English first")
            << "" << QStringList { "en_GB:zh_CN", "", "", "zh_CN.UTF-8" } << "en";
        // gettext ignores LANGUAGE in the C locale, and C.UTF-8 is treated the same way here.
        QTest::newRow("LANGUAGE ignored under C") << "" << QStringList { "zh_CN", "", "", "C.UTF-8" } << "en";
        // The stored column is raw JSON, so a string carries its own quotes; the last row is a
        // bare number.
        QTest::newRow("stored English over the locale")
            << "\"en\"" << QStringList { "", "", "", "zh_CN.UTF-8" } << "en";
        QTest::newRow("stored Chinese over the locale")
            << "\"zh_CN\"" << QStringList { "", "", "", "C" } << "zh_CN";
        QTest::newRow("stored system")
            << "\"system\"" << QStringList { "", "", "", "zh_CN.UTF-8" } << "zh_CN";
        // An unknown value acts like "system": the result follows LANG, not a fixed fallback to
        // English.
        QTest::newRow("unknown stored value")
            << "\"fr\"" << QStringList { "", "", "", "zh_CN.UTF-8" } << "zh_CN";
        QTest::newRow("stored number") << "7" << QStringList { "", "", "", "C" } << "en";
    }

    // The stored choice wins; "system" follows the locale variables as gettext reads them.
    void language_choice()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, env);
        QFETCH(QString, language);
        const ConfigMap config = stored.isEmpty()
            ? ConfigMap::object()
            : ConfigMap::parse(QStringLiteral("{\"language\": %1}").arg(stored).toStdString());
        const StartupSettings settings = read_startup_settings(config);
        // Even "fr" and 7 must have become an accepted choice by now.
        QVERIFY(is_language_choice(settings.language));
        const QHash<QString, QString> variables { { "LANGUAGE", env.at(0) }, { "LC_ALL", env.at(1) },
            { "LC_MESSAGES", env.at(2) }, { "LANG", env.at(3) } };
        const auto read
            = [&variables](const char *name) { return variables.value(QString::fromLatin1(name)); };
        QCOMPARE(resolve_language(settings.language, read), language);
        // The choice is written back as it was read.
        QCOMPARE(
            QString::fromStdString(settings_to_config(config, settings).at("language").get<std::string>()),
            settings.language);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
