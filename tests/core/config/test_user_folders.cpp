// Where the user's folders are: the home folder (undo logs, settings) and the cache folder, with
// HOME unset or relative and XDG_CACHE_HOME relative.
#include "records/user_folders.h"
#include "test_support.h"

#include <QDir>
#include <QHash>
#include <QTest>

class TestUserFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void folders_data()
    {
        QTest::addColumn<QString>("home"); // "<unset>": not set
        QTest::addColumn<QString>("xdg_cache"); // "<unset>": not set
        QTest::addColumn<QString>("account_home"); // the password database's
        QTest::addColumn<QString>("expected_home");
        QTest::addColumn<QString>("expected_cache");

        // The marker keeps "not set" apart from "set to nothing", which the rows below test
        // separately.
        const QString unset = QStringLiteral("<unset>");
        // The account's home differs from HOME here, so the row shows that HOME is used when it is
        // absolute.
        QTest::newRow("both set") << "/home/ana"
                                  << "/var/cache/ana"
                                  << "/home/other"
                                  << "/home/ana"
                                  << "/var/cache/ana";
        QTest::newRow("no cache variable") << "/home/ana" << unset << "/home/other"
                                           << "/home/ana"
                                           << "/home/ana/.cache";
        // Undo logs once went to /vellamorine_recovery without HOME.
        QTest::newRow("HOME unset: the password database") << unset << unset << "/home/ana"
                                                           << "/home/ana"
                                                           << "/home/ana/.cache";
        // An empty or relative HOME is passed over like a missing one, so the account's home is
        // used in this row and the next.
        QTest::newRow("HOME empty") << "" << unset << "/home/ana"
                                    << "/home/ana"
                                    << "/home/ana/.cache";
        QTest::newRow("HOME relative") << "ana" << unset << "/home/ana"
                                       << "/home/ana"
                                       << "/home/ana/.cache";
        // A relative cache folder would land wherever the program was started.
        QTest::newRow("relative XDG_CACHE_HOME is ignored") << "/home/ana"
                                                            << "cache"
                                                            << ""
                                                            << "/home/ana"
                                                            << "/home/ana/.cache";
        QTest::newRow("empty XDG_CACHE_HOME is ignored") << "/home/ana"
                                                         << ""
                                                         << ""
                                                         << "/home/ana"
                                                         << "/home/ana/.cache";
        // Without a home the cache folder is empty too; joining "" and ".cache" would give a path
        // under the root or the working folder.
        QTest::newRow("no home at all") << unset << unset << ""
                                        << ""
                                        << "";
        // An absolute XDG_CACHE_HOME needs no home folder, so the cache is still found.
        QTest::newRow("no home, absolute cache") << unset << "/var/cache/x"
                                                 << ""
                                                 << ""
                                                 << "/var/cache/x";
        // Both results are cleaned: the trailing slashes, the doubled slash and the "." step go,
        // so "/var//cache/./x/" becomes "/var/cache/x".
        QTest::newRow("tidied") << "/home/ana/"
                                << "/var//cache/./x/"
                                << ""
                                << "/home/ana"
                                << "/var/cache/x";
    }

    void folders()
    {
        QFETCH(QString, home);
        QFETCH(QString, xdg_cache);
        QFETCH(QString, account_home);
        QFETCH(QString, expected_home);
        QFETCH(QString, expected_cache);
        QHash<QString, QString> env;
        // A marked variable is left out of the map, so the lookup below reports it as missing.
        if (home != QLatin1String("<unset>"))
            env.insert(QStringLiteral("HOME"), home);
        if (xdg_cache != QLatin1String("<unset>"))
            env.insert(QStringLiteral("XDG_CACHE_HOME"), xdg_cache);
        // The lookup holds env by reference, so inputs must not outlive it; both are locals of
        // this call. nullopt means not set, while an empty value is passed on as an empty string.
        const user_folders::Inputs inputs { [&env](const char *name) -> std::optional<QString> {
                                               const QString key = QString::fromLatin1(name);
                                               if (!env.contains(key))
                                                   return std::nullopt;
                                               return env.value(key);
                                           },
            account_home };
        QCOMPARE(user_folders::home_folder(inputs), expected_home);
        QCOMPARE(user_folders::cache_folder(inputs), expected_cache);
    }

    void running_program_follows_the_environment()
    {
        // The test harness points HOME and XDG_CACHE_HOME at a folder of its own.
        QCOMPARE(user_folders::home_folder(), QDir::cleanPath(qEnvironmentVariable("HOME")));
        // Without arguments the functions read the process environment, and cleanPath is applied
        // to the expected value because they return tidied paths.
        QCOMPARE(user_folders::cache_folder(), QDir::cleanPath(qEnvironmentVariable("XDG_CACHE_HOME")));
    }
};

// Runs without a GUI application; the moc file has to be included here because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestUserFolders)
#include "test_user_folders.moc"
