/*
 * Writes a preview to a sink, either as text for a terminal or as a JSON document. Both writers
 * walk the listing once in its given order and pass on each piece as soon as it is made. The JSON
 * layout is put together by hand: json_string() escapes the values and write_array() places
 * brackets and commas, so its callers return elements without a trailing comma. Members follow a
 * fixed order, and the last one written must leave out its comma.
 */
#include "preview_output.h"

#include "engine/text_escape.h"
#include "naming/rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using Json = nlohmann::ordered_json;

// A JSON string literal, escaped exactly as the JSON library writes it.
std::string json_string(const QString &text)
{
    // Invalid UTF-8 becomes the replacement character instead of throwing, and other non-ASCII
    // characters are written as they are. The indent of -1 keeps the literal on one line.
    return Json(text.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Writes the elements of a JSON array under `key`, one at a time; `element(i, indent)` gives the
// text of element i at that indentation.
void write_array(const OutputSink &out, const char *key, qsizetype count,
    const std::function<std::string(qsizetype)> &element, bool last)
{
    std::string head = std::string("  \"") + key + "\": ";
    // An empty array stays on one line, as in "rows": [], with the comma left out when it closes
    // the document.
    if (count == 0) {
        out(head + (last ? "[]\n" : "[],\n"));
        return;
    }
    out(head + "[\n");
    for (qsizetype i = 0; i < count; ++i)
        out(element(i) + (i + 1 < count ? ",\n" : "\n"));
    out(last ? "  ]\n" : "  ],\n");
}

} // namespace

void write_preview_text(const PreviewListing &listing, const OutputSink &out)
{
    // Becomes true with the first line written, so blank lines separate blocks but never open the
    // output.
    bool written = false;
    const auto line = [&](const QString &text) {
        // The newline is added after escaping, otherwise it would be escaped together with the
        // control characters of the text.
        out(escape_control_characters(text).toStdString() + '\n');
        written = true;
    };
    const QString unchanged = QCoreApplication::translate("Cli", "Unchanged (already compliant)");
    const QString sidecar_mark = QCoreApplication::translate("Cli", "  (sidecar)");
    QString current_folder;
    for (qsizetype i = 0; i < listing.rows.size(); ++i) {
        const QString folder = QDir::fromNativeSeparators(listing.rows.at(i).folder);
        // Only neighbouring rows are compared, so a folder whose rows are not adjacent gets its
        // heading again. The test for row 0 is needed because an empty folder name equals the
        // initial current_folder and would get no heading.
        if (folder != current_folder || i == 0) {
            if (written)
                line(QString());
            line(folder + QLatin1Char(':'));
            current_folder = folder;
        }
        const PreviewRow &row = listing.rows.at(i);
        // Both names go into one arg() call, which replaces the markers in a single pass. With
        // chained calls, a file named "a%2.jpg" would have its own "%2" replaced by the new name.
        QString text = QStringLiteral("  %1  ->  %2")
                           .arg(row.original, row.new_name == row.original ? unchanged : row.new_name);
        if (row.role == UnitRole::Sidecar)
            text += sidecar_mark;
        line(text);
    }
    const auto list_skipped = [&](const QStringList &paths, const QString &reason) {
        if (paths.isEmpty())
            return;
        if (written)
            line(QString());
        line(QCoreApplication::translate("Cli", "Skipped (%1):").arg(skip_reason_text(reason)));
        for (const QString &path : paths)
            line(QStringLiteral("  ") + path);
    };
    // Grouped by reason in the order first met: files without capture time first, then names that
    // are not valid UTF-8, unreadable folders and names too long.
    QStringList reasons;
    // A QHash has no dependable order, so `reasons` keeps the order and the hash only collects the
    // paths.
    QHash<QString, QStringList> paths_of;
    for (const SkippedFile &entry : listing.skipped) {
        if (!paths_of.contains(entry.reason))
            reasons.append(entry.reason);
        paths_of[entry.reason].append(entry.path);
    }
    for (const QString &reason : std::as_const(reasons))
        list_skipped(paths_of.value(reason), reason);
}

void write_preview_json(const PreviewListing &listing, bool success, const QString &message,
    const std::optional<RenameListing> &rename, const OutputSink &out)
{
    out(std::string("{\n  \"success\": ") + (success ? "true" : "false") + ",\n");
    out("  \"message\": " + json_string(message) + ",\n");
    // Without a plan the members "renames", "index_digits" and "index_overflows" are absent, not
    // null or zero.
    if (listing.summary) {
        const PlanSummary &summary = *listing.summary;
        out("  \"renames\": {\n    \"files\": " + std::to_string(summary.file_renames) + ",\n    \"sidecars\": "
            + std::to_string(summary.sidecar_renames) + "\n  },\n");
        out("  \"index_digits\": " + std::to_string(summary.digits) + ",\n");
        write_array(out, "index_overflows", summary.index_overflows.size(), [&](qsizetype i) {
            const IndexOverflow &overflow = summary.index_overflows.at(i);
            return "    {\n      \"day\": " + json_string(overflow.day) + ",\n      \"highest_index\": "
                + std::to_string(overflow.highest_index) + ",\n      \"digits_needed\": "
                + std::to_string(overflow.digits_needed) + "\n    }";
        }, false);
    }
    write_array(out, "rows", listing.rows.size(), [&](qsizetype i) {
        const PreviewRow &row = listing.rows.at(i);
        std::string element = "    {\n      \"folder\": "
            + json_string(QDir::fromNativeSeparators(row.folder)) + ",\n      \"original\": "
            + json_string(row.original) + ",\n      \"new\": " + json_string(row.new_name);
        // A sidecar's row says so, and names the media file it follows.
        if (row.role == UnitRole::Sidecar)
            element += ",\n      \"sidecar\": true,\n      \"media\": " + json_string(row.sidecar_of);
        return element + "\n    }";
    }, false);
    // The skipped files of every reason form one array.
    write_array(
        out, "skipped", listing.skipped.size(),
        [&](qsizetype i) {
            const SkippedFile &entry = listing.skipped.at(i);
            return "    {\n      \"path\": " + json_string(entry.path)
                + ",\n      \"reason\": " + json_string(entry.reason) + "\n    }";
        },
        !rename);
    if (rename) {
        out("  \"undo_log\": " + json_string(rename->undo_log) + ",\n");
        // Each action is a two-element array, first then second, in the order of the list.
        write_array(out, "actions", rename->actions.size(), [&](qsizetype i) {
            const ActionPair &action = rename->actions.at(i);
            return "    [\n      " + json_string(action.first) + ",\n      " + json_string(action.second)
                + "\n    ]";
        }, false);
        out(std::string("  \"rolled_back\": ") + (rename->rolled_back ? "true" : "false") + ",\n");
        out("  \"renamed_back\": " + std::to_string(rename->renamed_back) + ",\n");
        write_array(out, "left_renamed", rename->left_renamed.size(),
            [&](qsizetype i) { return "    " + json_string(rename->left_renamed.at(i)); }, true);
    }
    out("}\n");
}
