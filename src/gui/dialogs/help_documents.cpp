/*
 * Builds three help pages as HTML strings: a guide to the naming templates, an overview of the app
 * and a page of tips. Small helpers each turn text into one styled fragment; the page functions
 * concatenate the fragments and pass the sum through body_wrap, which adds the outer tags. Text
 * goes in as markup without escaping, so a literal ampersand or angle bracket has to be written as
 * an entity. Shared colours and fonts are constants set at program start, while wording is
 * translated during each call, so a page built after a language change uses the new language.
 */
#include "dialogs/help_documents.h"

#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_typography.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// For text that must stay the same in every language: style values, sample file names and folder
// names. Wording goes through t() instead.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The translation tools cannot see a literal behind a variable, so text passed here has to be
// marked with QT_TRANSLATE_NOOP under the same "HelpDocuments" context where it is written. Text
// without a translation comes back unchanged.
QString t(const char *text)
{
    return QCoreApplication::translate("HelpDocuments", text);
}

QString em(double value)
{
    return QString::number(value) + QStringLiteral("em");
}

// These are built before main() runs, when no translator is installed yet, so they may hold style
// values but no translated wording.
const QString PRIMARY = s(UI_COLOR_INFO_TEXT_PRIMARY);
const QString MUTED = s(UI_COLOR_INFO_TEXT_MUTED);
const QString MONO = s(MONO_FONT_FALLBACK_QSS);
const QString CALIBRI = s(UI_FONT_CALIBRI_FALLBACK_QSS);
// Single quotes surround the family name because the style attributes it is put into are delimited
// by double quotes.
const QString UI_FAMILY = QStringLiteral("'%1'").arg(s(UI_FONT_PRIMARY));

// One kind of file name part, with its colours. The label is kept as untranslated source text and
// goes through t() where it is drawn, since the constants below are set too early for translation.
struct Segment {
    const char *label;
    const char *bg;
    const char *fg;
};

// QT_TRANSLATE_NOOP only marks the label for the translation tools and yields the same literal, so
// it can be used in a constant.
const Segment SEG_DATE { QT_TRANSLATE_NOOP("HelpDocuments", "Date"), UI_COLOR_INFO_SEG_DATE_BG,
    UI_COLOR_INFO_SEG_DATE_FG };
const Segment SEG_INDEX { QT_TRANSLATE_NOOP("HelpDocuments", "Index"), UI_COLOR_INFO_SEG_INDEX_BG,
    UI_COLOR_INFO_SEG_INDEX_FG };
const Segment SEG_LOCATION { QT_TRANSLATE_NOOP("HelpDocuments", "Event/Location"),
    UI_COLOR_INFO_SEG_LOCATION_BG, UI_COLOR_INFO_SEG_LOCATION_FG };
const Segment SEG_MOMENT { QT_TRANSLATE_NOOP("HelpDocuments", "Moment"), UI_COLOR_INFO_SEG_MOMENT_BG,
    UI_COLOR_INFO_SEG_MOMENT_FG };
const Segment SEG_TIME { QT_TRANSLATE_NOOP("HelpDocuments", "Time"), UI_COLOR_INFO_SEG_TIME_BG,
    UI_COLOR_INFO_SEG_TIME_FG };
const Segment SEG_ORIGINAL { QT_TRANSLATE_NOOP("HelpDocuments", "Original"), UI_COLOR_INFO_SEG_ORIGINAL_BG,
    UI_COLOR_INFO_SEG_ORIGINAL_FG };

// A filename segment drawn as a coloured pill.
QString seg(const QString &text, const char *bg, const char *fg)
{
    // All four values go in with one arg() call, which replaces the placeholders in a single pass.
    // A "%1" inside the text would therefore stay as it is; with chained calls a later value could
    // land in it.
    return QStringLiteral("<span style=\"background-color:%1; color:%2; font-family:%3; font-size:0.88em; "
                          "font-weight:600; padding:1px 5px; border-radius:4px; white-space:nowrap;\">%4</span>")
        .arg(s(bg), s(fg), MONO, text);
}

// Draws any text in the colours of a kind, so a sample value such as "001" and the legend's label
// for it look alike.
QString seg(const QString &text, const Segment &kind)
{
    return seg(text, kind.bg, kind.fg);
}

// The separator between pills: muted and monospace, so "___" and "__" stay distinguishable.
QString sep(const QString &chars = QStringLiteral("___"))
{
    return QStringLiteral("<span style=\"color:%1; font-family:%2; font-size:0.88em;\">%3</span>")
        .arg(MUTED, MONO, chars);
}

// A small label without a background. The minimum width and centring are meant to line up short
// labels such as "All" with longer ones such as "A1/A2".
QString tag(const QString &text, const QString &fg)
{
    return QStringLiteral("<span style=\"display:inline-block; background:transparent; color:%1; font-size:0.80em; "
                          "font-family:%2; font-weight:600; padding:1px 6px; border-radius:3px; white-space:nowrap; "
                          "min-width:3.8em; text-align:center;\">%3</span>")
        .arg(fg, UI_FAMILY, text);
}

// One row of the template table: the template's name on the left, its example on the right. The
// segments already include their separators, so they are concatenated with nothing between them.
QString tpl_row(const QString &key, const QStringList &segments)
{
    return QStringLiteral("<tr><td style=\"font-family:%1; font-size:0.85em; color:%2; padding:3px 8px 3px 0; "
                          "vertical-align:middle; white-space:nowrap;\">%3</td>"
                          "<td style=\"padding:3px 0; vertical-align:middle; white-space:nowrap;\">%4</td></tr>")
        .arg(UI_FAMILY, PRIMARY, key, segments.join(QString()));
}

// Pills joined by "___", except "__" before the original file name, which is always last.
QStringList joined(const QStringList &pills)
{
    // The separator is chosen by position, not by content, so callers must put the original name
    // last. Six pills give eleven fragments: "___" goes before the pills at 1 to 4 and "__" before
    // the one at 5. A single pill gets no separator, and an empty list stays empty.
    QStringList out;
    for (qsizetype i = 0; i < pills.size(); ++i) {
        if (i > 0)
            out << sep(i == pills.size() - 1 ? QStringLiteral("__") : QStringLiteral("___"));
        out << pills[i];
    }
    return out;
}

// For patterns and file name pieces inside running text. The result is markup, so it is put into a
// sentence after that sentence has been translated.
QString mono(const QString &text)
{
    return QStringLiteral("<span style=\"font-family:%1;\">%2</span>").arg(MONO, text);
}

// Sizes are in em, so the headings scale with the font size of the surrounding text. The bottom
// gap is written inside a paragraph with its own font size.
QString caption(const QString &text, double size_em, double gap_bottom_em, const QString &family = CALIBRI)
{
    return QStringLiteral("<p style=\"font-size:%1; font-weight:600; text-transform:uppercase; color:%2; "
                          "font-family:%3; margin:0 0 %4 0;\">%5</p>")
        .arg(em(size_em), PRIMARY, family, em(gap_bottom_em), text);
}

// A bordered box of the Overview and Tips pages: a title and the body below it.
QString box(const QString &title, const QString &body, const QString &padding, bool first, bool spaced_title)
{
    // The first box of a page has no gap above it and a gap below; later boxes have the gap above
    // and none below. Passing true for a later box would remove its distance from the box before
    // it.
    const QString top_gap = first ? QStringLiteral("0") : em(UI_EM_INFO_BLOCK_GAP_TOP);
    // Eleven placeholders are filled in two steps. The first arg() call takes the nine lowest
    // numbers, %1 to %9, wherever they stand in the text, which leaves %10 and %11 for title and
    // body. The second call scans the result of the first, so none of the nine style values may
    // contain a percent sign followed by a digit. Title and body go in last and together, so
    // percent signs in them are left alone.
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"border-collapse:collapse; "
                          "margin-top:%2; margin-bottom:%3; font-family:%4;\">"
                          "<tr><td style=\"border:1px solid %1; padding:%5;\">"
                          "<p style=\"font-size:%6; font-weight:600; text-transform:uppercase;%7 color:%8; "
                          "margin:0 0 %9 0;\">%10</p>%11</td></tr></table>")
        .arg(s(UI_COLOR_BORDER), top_gap,
            first ? em(UI_EM_INFO_SECTION_GAP_BOTTOM) : QStringLiteral("0"), CALIBRI, padding,
            em(UI_EM_INFO_FONT_SIZE_SECTION_TITLE), spaced_title ? QStringLiteral(" letter-spacing:0.05em;") : QString(),
            PRIMARY, em(UI_EM_INFO_SUB_GAP_BOTTOM))
        .arg(title, body);
}

// The introductory paragraph of a box; its bottom gap separates it from the chips, examples or
// table that callers append after it.
QString lead(const QString &text)
{
    return QStringLiteral("<p style=\"font-size:%1; color:%2; margin:0 0 %3 0;\">%4</p>")
        .arg(em(UI_EM_INFO_FONT_SIZE_BODY), PRIMARY, em(UI_EM_INFO_BLOCK_GAP_BOTTOM), text);
}

// The two halves of an item arrive in different states. The phrase is marked source text and is
// translated here; the rest must already be translated, because callers fill its placeholders with
// markup first. Passing an untranslated rest would show it in the source language.
QString bullets(const QList<std::pair<const char *, QString>> &items)
{
    // Setting -qt-list-indent to 0 turns off the indent Qt's rich text gives lists by itself, so
    // the left margin alone decides how far the bullets are set in.
    QString out = QStringLiteral("<ul style=\"margin-left:1.35em; margin-top:0; margin-bottom:0; "
                                 "list-style-position:outside; -qt-list-indent:0;\">");
    for (const auto &[phrase, rest] : items) {
        out += QStringLiteral(
            "<li style=\"color:%1; margin-bottom:%2;\"><span style=\"font-weight:600;\">%3</span> — %4</li>")
                   .arg(PRIMARY, em(UI_EM_INFO_SUB_GAP_BOTTOM), t(phrase), rest);
    }
    return out + QStringLiteral("</ul>");
}

// The last step of each page. The line height constant is a factor and CSS gets it as a
// percentage: a factor of 1.5 would become "150%". QString::number keeps six significant digits,
// so a rounding remainder of the multiplication does not show up in the style.
QString body_wrap(const QString &content)
{
    return QStringLiteral("<html><body style=\"line-height:%1; color:%2;\">%3</body></html>")
        .arg(QString::number(UI_EM_INFO_LINE_HEIGHT * 100) + QStringLiteral("%"), PRIMARY, content);
}

} // namespace

// Shows one photo's name before and after renaming, then explains the parts and the folder names
// they come from. The example pills are made once and reused in all three template rows, so the
// rows differ in the order of parts and in the numbered event.
QString build_quick_guide_html()
{
    // Sample values are not translated, since they show what real file names look like. The event
    // exists twice because template A3 puts its event number in front of the name.
    const QString date = seg(QStringLiteral("2016-08-16"), SEG_DATE);
    const QString index = seg(QStringLiteral("001"), SEG_INDEX);
    const QString event = seg(QStringLiteral("Paris"), SEG_LOCATION);
    const QString event_indexed = seg(QStringLiteral("01_Paris"), SEG_LOCATION);
    const QString moment = seg(QStringLiteral("Eiffel_Tower"), SEG_MOMENT);
    const QString time = seg(QStringLiteral("08.22.31"), SEG_TIME);
    const QString original = seg(QStringLiteral("IMG_1001.HEIC"), SEG_ORIGINAL);

    QString html;
    html
        += QStringLiteral("<p style=\"font-size:0.85em; font-weight:600; text-transform:uppercase; color:%1; "
                          "margin:0 0 %2 0;\">%3</p>")
               .arg(PRIMARY, em(UI_EM_INFO_SECTION_GAP_BOTTOM),
                   t(QT_TRANSLATE_NOOP("HelpDocuments", "NAMING TEMPLATES")));
    // The heading size is passed as a plain number here, while the gap comes from the shared
    // metrics.
    html += caption(t(QT_TRANSLATE_NOOP("HelpDocuments", "BEFORE")), 0.80, UI_EM_INFO_SUB_GAP_BOTTOM);
    html += QStringLiteral("<p style=\"margin:0 0 %1 0;\">%2</p>")
                .arg(em(UI_EM_QUICKGUIDE_SECTION_GAP), seg(QStringLiteral("IMG_1001.HEIC"), SEG_ORIGINAL));
    html += caption(t(QT_TRANSLATE_NOOP("HelpDocuments", "AFTER — RENAMED ACCORDING TO SELECTED TEMPLATE")),
        0.80, UI_EM_INFO_SUB_GAP_BOTTOM * 1.1);

    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-bottom:%1;\">")
                .arg(em(UI_EM_INFO_SUB_GAP_BOTTOM));
    // A1 reads 2016-08-16___001___Paris___Eiffel_Tower___08.22.31__IMG_1001.HEIC. A2 swaps moment
    // and time. A3 moves the event ahead of the index and numbers it:
    // 2016-08-16___01_Paris___001___Eiffel_Tower___08.22.31__IMG_1001.HEIC.
    html += tpl_row(QStringLiteral("A1"), joined({date, index, event, moment, time, original}));
    html += tpl_row(QStringLiteral("A2"), joined({date, index, event, time, moment, original}));
    html += tpl_row(QStringLiteral("A3"), joined({date, event_indexed, index, moment, time, original}));
    html += QStringLiteral("</table>");

    html += QStringLiteral("<p style=\"font-size:0.75em; color:%1; margin:0 0 %2 0;\">%3</p>")
                .arg(MUTED, em(UI_EM_QUICKGUIDE_SECTION_GAP),
                    t(QT_TRANSLATE_NOOP("HelpDocuments", "SELECT TEMPLATE IN RENAME → TEMPLATE")));

    // Built inside the function rather than as a constant, so that its wording is translated when
    // the page is asked for. Where a text starts with " — ", its leading space separates it from
    // the pattern in front, and a translation has to keep it.
    const QList<std::pair<Segment, QString>> legend {
        { SEG_DATE,
            mono(QStringLiteral("YYYY-MM-DD"))
                + QCoreApplication::translate("HelpDocuments", " — primary sort key") },
        { SEG_INDEX,
            QCoreApplication::translate("HelpDocuments",
                "Per-day sequence number; guarantees chronological sort order in the file manager") },
        { SEG_LOCATION,
            QCoreApplication::translate("HelpDocuments",
                "User-defined Event/Location label from folder name; Event-index (%1) keeps the "
                "events in story order in the file manager")
                .arg(mono(QStringLiteral("A3"))) },
        { SEG_MOMENT,
            QCoreApplication::translate("HelpDocuments", "User-defined sub-event label from folder name") },
        { SEG_TIME,
            mono(QStringLiteral("HH.MM.SS"))
                + QCoreApplication::translate("HelpDocuments", " — secondary cue for quick scanning") },
        { SEG_ORIGINAL,
            QCoreApplication::translate("HelpDocuments", "Original filename retained for traceability") },
    };
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-bottom:%1;\">")
                .arg(em(UI_EM_QUICKGUIDE_SECTION_GAP));
    // The pill shows the kind's translated label in the same colours as the sample values above,
    // which is how a reader matches a legend row to a part of the example names.
    for (const auto &[kind, text] : legend) {
        html += QStringLiteral(
            "<tr><td style=\"padding:3px 8px 3px 0; vertical-align:middle; white-space:nowrap;\">%1</td>"
            "<td style=\"padding:3px 0; vertical-align:middle; font-size:0.88em; "
            "font-weight:600; color:%2; font-family:%3;\">%4</td></tr>")
                    .arg(seg(t(kind.label), kind), PRIMARY, CALIBRI, text);
    }
    html += QStringLiteral("</table>");

    // The pills are put into the translated sentence first, and the finished sentence then goes
    // into the paragraph. Because the sentence has numbered placeholders, a translation can place
    // the two pills in another order.
    html
        += QStringLiteral("<p style=\"font-size:0.85em; font-weight:600; text-transform:uppercase; color:%1; "
                          "margin:0 0 %2 0;\">%3</p>")
               .arg(PRIMARY, em(UI_EM_INFO_SUB_GAP_BOTTOM * 1.2),
                   t(QT_TRANSLATE_NOOP("HelpDocuments", "Folder name is parsed as %1 and %2 input"))
                       .arg(seg(t(QT_TRANSLATE_NOOP("HelpDocuments", "Location/Event")), SEG_LOCATION),
                           seg(t(QT_TRANSLATE_NOOP("HelpDocuments", "Moment")), SEG_MOMENT)));
    html += QStringLiteral("<p style=\"font-size:0.7em; font-weight:600; text-transform:uppercase; color:%1; "
                           "margin:0 0 %2 0;\">%3</p>")
                .arg(PRIMARY, em(UI_EM_INFO_LINE_HEIGHT),
                    t(QT_TRANSLATE_NOOP("HelpDocuments", "Supported folder name formats:")));

    // One line of the folder name list. The tag is source text and is translated when the row is
    // drawn; the meaning is already translated, since one of them has markup filled in. A tag such
    // as "A3" is not marked for translation and comes through t() as it is.
    struct FolderRow {
        const char *tag;
        const char *folder;
        QString meaning;
    };
    const QList<FolderRow> folders {
        { "A1/A2", "Paris", QCoreApplication::translate("HelpDocuments", "Event/Location only") },
        { "A3", "01_Paris", QCoreApplication::translate("HelpDocuments", "Event/Location with Event-index") },
        { "A1/A2", "Paris___Eiffel_Tower",
            QCoreApplication::translate("HelpDocuments", "Event/Location + Moment") },
        { "A3", "01_Paris___Eiffel_Tower",
            QCoreApplication::translate("HelpDocuments", "Event/Location + Moment") },
        { QT_TRANSLATE_NOOP("HelpDocuments", "All"), "20160816_Paris",
            QCoreApplication::translate(
                "HelpDocuments", "date prefix (YYYYMMDD_) is ignored during parsing") },
        { QT_TRANSLATE_NOOP("HelpDocuments", "Note"), "",
            QCoreApplication::translate(
                "HelpDocuments", "Spaces are converted to %1, then unsupported characters are removed")
                .arg(mono(QStringLiteral("-"))) },
    };
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    for (const FolderRow &row : folders) {
        // The comparison uses the source text of the tag, before translation, so the note keeps
        // its own colour in every language. Changing the tag in the list means changing it here
        // too.
        const bool note = qstrcmp(row.tag, "Note") == 0;
        // Looks at the first character: a row with an empty folder gets neither name nor arrow,
        // and its meaning starts at the left edge of the cell. The pointer itself must not be
        // null.
        const QString folder = *row.folder
            ? mono(s(row.folder)) + QStringLiteral("&nbsp;→&nbsp;")
            : QString();
        html += QStringLiteral("<tr><td style=\"padding:2px 8px 2px 0; vertical-align:middle;\">%1</td>"
                               "<td style=\"padding:2px 0; vertical-align:middle; font-size:0.7em; "
                               "font-family:%2; color:%3;\">%4%5</td></tr>")
                    .arg(tag(t(row.tag), note ? s(UI_COLOR_INFO_TAG_NOTE_FG) : PRIMARY), CALIBRI, PRIMARY,
                        folder, row.meaning);
    }
    html += QStringLiteral("</table>");
    return body_wrap(html);
}

// Three boxes: what the app does, what a new name looks like and why that helps. Each body is put
// together from helper fragments before box() frames it.
QString build_overview_html()
{
    // A template for one cell. arg() returns a new string and leaves this one untouched, so the
    // same template serves all four chips.
    const QString chip_cell = QStringLiteral(
        "<td width=\"50%\" style=\"padding:%1px; border:1px solid %2;\">"
        "<p align=\"center\" style=\"background-color:%3; height:22px; padding:3px 8px; font-size:0.82em; "
        "margin:0;\">%4</p></td>");
    // Takes marked source text and translates it itself, so callers pass the literal inside
    // QT_TRANSLATE_NOOP. The template is captured by reference, which is fine as long as the
    // lambda is not kept beyond this function.
    auto chip = [&chip_cell](const char *text) {
        return chip_cell.arg(QString::number(UI_PX_INFO_OVERVIEW_CHIP_CELL_PADDING), s(UI_COLOR_SCROLLBAR),
            s(UI_COLOR_BG_PANEL_HOVER), t(text));
    };
    // Two rows of two cells. The fixed table layout goes with the 50% cell width, so that a long
    // translation in one chip does not push its neighbour narrower.
    const QString chips
        = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" "
                         "style=\"table-layout:fixed; border:1px solid %1; border-collapse:collapse;\">"
                         "<tr>%2%3</tr><tr>%4%5</tr></table>")
              .arg(s(UI_COLOR_SCROLLBAR),
                  chip(QT_TRANSLATE_NOOP("HelpDocuments", "Photos + videos together")),
                  chip(QT_TRANSLATE_NOOP("HelpDocuments", "Global per-day indexing")),
                  chip(QT_TRANSLATE_NOOP("HelpDocuments", "Optional folder name based labels")),
                  chip(QT_TRANSLATE_NOOP("HelpDocuments", "Undo during and after rename")));

    // The last example drops its bottom margin, because the padding of the box around it already
    // leaves space there.
    auto example = [](const char *name, bool last) {
        return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"border-collapse:collapse; "
                              "margin-bottom:%2;\"><tr><td style=\"border:1px solid %1; padding:6px 8px; "
                              "font-family:%3; font-size:0.88em;\">%4</td></tr></table>")
            .arg(s(UI_COLOR_BORDER), last ? QStringLiteral("0") : QStringLiteral("6px"), MONO, s(name));
    };

    QString html;
    html
        += box(QCoreApplication::translate("HelpDocuments", "Rename an entire photo story in one clean pass"),
            lead(QCoreApplication::translate("HelpDocuments",
                "Chronologically rename photos and videos from phones, cameras, and exports into a single, "
                "consistent timeline and meaningful storyline."))
                + chips,
            QStringLiteral("12px 12px 10px 12px"), true, false);
    // The first example has no folder labels, so the index is followed directly by the time; the
    // second adds event and moment between them. Both names are typed out as plain text and do not
    // pass through joined(), so a change to the separators there has to be repeated here.
    html += box(QCoreApplication::translate("HelpDocuments", "What the app builds into each filename"),
        lead(QCoreApplication::translate("HelpDocuments",
            "Every renamed file starts with capture date and time, then adds the pieces needed for "
            "sorting and traceability."))
            + example("2016-08-16___001___08.22.31__IMG_1001.HEIC", false)
            + example("2016-08-16___001___Paris___Eiffel_Tower___08.22.31__IMG_1001.HEIC", true),
        QStringLiteral("11px 12px"), false, true);
    // In each item the first text is only marked and the second is translated on the spot, as
    // bullets() expects. Suffixes and file extensions are passed in as placeholders, which keeps
    // them out of the translators' hands.
    html += box(QCoreApplication::translate("HelpDocuments", "Why the result is easier to manage"),
        bullets({
            { QT_TRANSLATE_NOOP("HelpDocuments", "Everything sorts in real capture order"),
                QCoreApplication::translate("HelpDocuments",
                    "files from nested folders are combined, sorted globally, and indexed from 1 again each "
                    "day.") },
            { QT_TRANSLATE_NOOP("HelpDocuments", "Folder names can become meaning"),
                QCoreApplication::translate("HelpDocuments",
                    "supported folder patterns feed Event/Location and Moment directly into the filename.") },
            { QT_TRANSLATE_NOOP("HelpDocuments", "Useful markers are appended automatically"),
                QCoreApplication::translate("HelpDocuments",
                    "panorama files can get %1, Live Photos can get %2, and videos can include duration as "
                    "%3.")
                    .arg(mono(QStringLiteral("___PANO")), mono(QStringLiteral("___LIVE")),
                        mono(QStringLiteral("___HHMMSS"))) },
            { QT_TRANSLATE_NOOP("HelpDocuments", "Raw files and sidecars stay together"),
                QCoreApplication::translate("HelpDocuments",
                    "a raw file and its JPEG or HEIC (%1 and %2) share one index like a Live Photo, and "
                    "sidecars (%3, %4, %5, %6) are renamed with their photo or video, so edits are never "
                    "left behind.")
                    .arg(mono(QStringLiteral("DSC_0042.NEF")), mono(QStringLiteral("DSC_0042.JPG")),
                        mono(QStringLiteral(".xmp")), mono(QStringLiteral(".aae")),
                        mono(QStringLiteral(".thm")), mono(QStringLiteral(".srt"))) },
            { QT_TRANSLATE_NOOP("HelpDocuments", "Preview comes before rename"),
                QCoreApplication::translate("HelpDocuments",
                    "you inspect the result first, then apply changes, with rollback attempted automatically "
                    "if something fails.") },
            { QT_TRANSLATE_NOOP("HelpDocuments", "Your data stays local"),
                QCoreApplication::translate(
                    "HelpDocuments", "no media files or metadata are uploaded anywhere.") },
        }),
        QStringLiteral("11px 12px"), false, true);
    return body_wrap(html);
}

// Four boxes: the workflow, the folder names understood, the folder date as a fallback, and undo.
// The numbered steps and the note are prepared first, because they become part of a box's body.
QString build_tips_html()
{
    // The folder name is shown untranslated in monospace, so that its underscores can be counted;
    // the text beside it must arrive translated.
    auto folder_table = [](const QList<std::pair<const char *, QString>> &rows) {
        QString out = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-bottom:%1;\">")
                          .arg(em(UI_EM_INFO_BLOCK_GAP_BOTTOM));
        for (const auto &[folder, text] : rows) {
            out += QStringLiteral("<tr><td style=\"padding:3px 12px 3px 0; vertical-align:top; white-space:nowrap; "
                                  "font-family:%1;\">%2</td><td style=\"padding:3px 0; vertical-align:top; color:%3;\">%4</td></tr>")
                       .arg(MONO, s(folder), MUTED, text);
        }
        return out + QStringLiteral("</table>");
    };

    QString steps = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    // Adjacent literals form one string, so the array has three entries. Each is marked here and
    // translated in the loop below; a new entry needs the same marking and is numbered by the
    // loop.
    const char *const step_texts[] = {
        QT_TRANSLATE_NOOP("HelpDocuments",
            "Place all files in a master folder. Create subfolders named after events/locations or moments "
            "if you want "
            "those labels in the output names."),
        QT_TRANSLATE_NOOP("HelpDocuments",
            "Run Preview first and scan the generated names for date order, numbering, and folder-derived "
            "labels."),
        QT_TRANSLATE_NOOP("HelpDocuments",
            "Rename only after the preview looks right. This keeps the rename pass intentional and easy to "
            "undo."),
    };
    int number = 1;
    for (const char *text : step_texts) {
        // The colour placeholder %1 occurs twice and one argument fills both places, so the number
        // and the text of a step keep the same colour.
        steps += QStringLiteral(
            "<tr><td width=\"26\" style=\"font-weight:600; vertical-align:top; padding:2px 0; "
            "color:%1;\">%2</td><td style=\"padding:2px 0; vertical-align:top; color:%1;\">%3</td></tr>")
                     .arg(PRIMARY, QString::number(number++), t(text));
    }
    steps += QStringLiteral("</table>");

    // Appended after the folder table in the second box, as a bordered frame inside that box.
    const QString note = QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"border-collapse:collapse;\">"
        "<tr><td style=\"border:1px solid %1; padding:10px 11px; color:%2;\">%3</td></tr></table>")
                             .arg(s(UI_COLOR_BORDER), PRIMARY,
                                 QCoreApplication::translate("HelpDocuments",
                                     "If a folder name does not match a supported pattern, capture-time "
                                     "renaming still works normally; the Event/Location and Moment fields "
                                     "are simply left empty."));

    const QString padding = QStringLiteral("11px 12px");
    QString html;
    html += box(QCoreApplication::translate("HelpDocuments", "Recommended workflow"),
        lead(QCoreApplication::translate("HelpDocuments",
            "A quick routine that keeps the preview readable and the final rename predictable."))
            + steps,
        padding, true, false);
    // The texts go into the page as markup, which is why the quotation marks are written as
    // entities. In "20160816_Paris" a single underscore follows the date, and that date is
    // described as ignored.
    html += box(QCoreApplication::translate("HelpDocuments", "Folder naming — supported patterns"),
        folder_table({
            { "Paris", QCoreApplication::translate("HelpDocuments", "Adds Event/Location label.") },
            { "01_Paris",
                QCoreApplication::translate("HelpDocuments",
                    "Builds File-Listing in &quot;STORY-LINE&quot;, with an additional Event-Index.") },
            { "Paris___Eiffel_Tower",
                QCoreApplication::translate("HelpDocuments",
                    "Adds Event/Location label + Moment label (separated by triple underscore).") },
            { "20160816_Paris",
                QCoreApplication::translate("HelpDocuments",
                    "Date indication (%1) is ignored during parsing — it only helps you sort files into the "
                    "right folder.")
                    .arg(mono(QStringLiteral("YYYYMMDD_"))) },
        }) + note,
        padding, false, false);
    // Differs from the dated folder above by the number of underscores: with three, as in
    // "20160816___Paris", the date is described as used for renaming. The two texts have to stay
    // distinct, since a reader picks the folder name by them.
    html += box(QCoreApplication::translate("HelpDocuments", "Folder naming — Folder-date as fallback"),
        lead(QCoreApplication::translate("HelpDocuments",
            "When capture-time metadata is missing, you can still rename files by using a folder date "
            "prefix."))
            + folder_table({ { "20160816___Paris",
                QCoreApplication::translate(
                    "HelpDocuments", "Folder-date fallback: the date (%1) is used for renaming and indexing.")
                    .arg(mono(QStringLiteral("YYYYMMDD___"))) } }),
        padding, false, false);
    // Titles are inserted as markup just like bodies, so the ampersand is an entity here, and so
    // is the angle bracket in the menu path below. Translations have to keep these entities.
    html += box(QCoreApplication::translate("HelpDocuments", "Undo &amp; safety"),
        bullets({
            { QT_TRANSLATE_NOOP("HelpDocuments", "Undo remains available"),
                QCoreApplication::translate("HelpDocuments",
                    "until you choose a new input folder or close the app; after that, undo a run from "
                    "Recovery &gt; Run History.") },
            { QT_TRANSLATE_NOOP("HelpDocuments", "Renaming changes file paths"),
                QCoreApplication::translate("HelpDocuments",
                    "libraries, editors, and sync tools that still point to the old paths may lose track of "
                    "the files, so test on a copy or keep a backup first.") },
            { QT_TRANSLATE_NOOP("HelpDocuments", "Close apps that may lock files"),
                QCoreApplication::translate("HelpDocuments",
                    "photo viewers, cloud sync agents, and media managers can interfere with rename "
                    "operations.") },
        }),
        padding, false, false);
    return body_wrap(html);
}
