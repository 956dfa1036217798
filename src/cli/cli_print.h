#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

// What the command-line tool prints. Every line of text goes through terminal_line(): a name's
// control characters are escaped, so a name can neither steer the terminal nor fake a line. JSON is
// printed as it is (exact).

void write_out(const QString &text);
// Terminal drawing of the tool's own (the progress bar), never text that holds a name.
void write_err_raw(const QString &text);
QString terminal_line(const QString &line);
void print_out_line(const QString &line);
void print_err_line(const QString &line);
// A question on standard error, the answer typed after it on the same line.
void print_err_prompt(const QString &text);
void print_json(const nlohmann::ordered_json &json);
std::string utf8(const QString &text);
