#pragma once

#include <QList>
#include <QString>

#include <optional>

// The order of the pieces of a new name: A1 date, index, place, moment, time; A2 puts the time
// before the moment; A3 puts the place before the index.
enum class NameTemplate { A1, A2, A3 };

inline constexpr NameTemplate DEFAULT_NAME_TEMPLATE = NameTemplate::A1;

// Every template, in the order the window offers them.
QList<NameTemplate> all_name_templates();
// "A1", "A2", "A3": the text stored in the settings file and shown in the window.
QString name_template_text(NameTemplate name_template);
// A stored or typed id, blanks around it and letter case ignored; nothing for any other text.
std::optional<NameTemplate> parse_name_template(const QString &text);
