#include "records/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

QString read_env(const std::function<QString(const char *)> &env, const char *name)
{
    return env ? env(name) : qEnvironmentVariable(name);
}

bool is_c_locale(const QString &value)
{
    return value == QLatin1String("C") || value.startsWith(QLatin1String("C."))
        || value == QLatin1String("POSIX");
}

QString language_of(const QString &locale_name)
{
    return locale_name.startsWith(QLatin1String("zh")) ? QString::fromLatin1(LANGUAGE_CHINESE)
                                                       : QString::fromLatin1(LANGUAGE_ENGLISH);
}

std::unique_ptr<QTranslator> &program_translator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator> &qt_translator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString language_from_environment(const std::function<QString(const char *)> &env)
{
    // The locale that decides messages: the first of LC_ALL, LC_MESSAGES and LANG that is set.
    QString locale;
    for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        locale = read_env(env, name);
        if (!locale.isEmpty())
            break;
    }
    // LANGUAGE lists languages in order of preference; gettext ignores it under the C locale.
    const QString list = read_env(env, "LANGUAGE");
    if (!list.isEmpty() && !locale.isEmpty() && !is_c_locale(locale)) {
        for (const QString &entry : list.split(u':', Qt::SkipEmptyParts))
            return language_of(entry);
    }
    return language_of(locale);
}

bool is_language_choice(const QString &choice)
{
    return choice == QLatin1String(LANGUAGE_SYSTEM) || choice == QLatin1String(LANGUAGE_ENGLISH)
        || choice == QLatin1String(LANGUAGE_CHINESE);
}

QString resolve_language(const QString &choice, const std::function<QString(const char *)> &env)
{
    if (choice == QLatin1String(LANGUAGE_ENGLISH) || choice == QLatin1String(LANGUAGE_CHINESE))
        return choice;
    return language_from_environment(env);
}

bool install_translators(QCoreApplication &app, const QString &language)
{
    for (std::unique_ptr<QTranslator> *slot : { &program_translator(), &qt_translator() }) {
        if (*slot) {
            app.removeTranslator(slot->get());
            slot->reset();
        }
    }
    // English has a catalogue too: the plural forms of its texts ("1 file", "2 files").
    const bool chinese = language == QLatin1String(LANGUAGE_CHINESE);
    auto own = std::make_unique<QTranslator>();
    const bool loaded = own->load(QStringLiteral(":/i18n/vellamorine_%1.qm")
                                      .arg(QLatin1String(chinese ? LANGUAGE_CHINESE : LANGUAGE_ENGLISH)));
    if (loaded) {
        app.installTranslator(own.get());
        program_translator() = std::move(own);
    }
    if (!chinese)
        return loaded;
    // Qt's own texts (the Yes and No of a question, a file dialog's buttons), when Qt's catalogue is there.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(
            QStringLiteral("qtbase_%1").arg(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(qt.get());
        qt_translator() = std::move(qt);
    }
    return loaded;
}
