/*
 * Maps each template to its id and back; parsing compares the text with name_template_text() for
 * every entry of all_name_templates(), so a new template needs both a list entry and a case in the
 * switch.
 */
#include "records/name_template.h"

QList<NameTemplate> all_name_templates()
{
    return { NameTemplate::A1, NameTemplate::A2, NameTemplate::A3 };
}

QString name_template_text(NameTemplate name_template)
{
    switch (name_template) {
    case NameTemplate::A2:
        return QStringLiteral("A2");
    case NameTemplate::A3:
        return QStringLiteral("A3");
    case NameTemplate::A1:
        break;
    }
    return QStringLiteral("A1");
}

std::optional<NameTemplate> parse_name_template(const QString &text)
{
    const QString id = text.trimmed();
    for (NameTemplate candidate : all_name_templates()) {
        if (id.compare(name_template_text(candidate), Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return std::nullopt;
}
