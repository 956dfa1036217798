#include "cli_print.h"

#include "engine/text_escape.h"

#include <cstdio>

void write_out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

// Terminal drawing of the tool's own (the progress bar), never text that holds a name.
void write_err_raw(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Every line of text the tool prints goes through here: a name's control characters are escaped,
// so a name can neither steer the terminal nor fake a line. JSON is printed as it is (exact).
QString terminal_line(const QString &line)
{
    return escape_control_characters(line);
}

void print_out_line(const QString &line)
{
    write_out(terminal_line(line) + u'\n');
}

void print_err_line(const QString &line)
{
    write_err_raw(terminal_line(line) + u'\n');
}

// A question on standard error, the answer typed after it on the same line.
void print_err_prompt(const QString &text)
{
    write_err_raw(terminal_line(text));
}

void print_json(const nlohmann::ordered_json &json)
{
    write_out(
        QString::fromStdString(json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        + u'\n');
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}
