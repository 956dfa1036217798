/*
 * Checks the two preview writers, write_preview_json and write_preview_text, by collecting the
 * pieces they hand to a callback and comparing the joined text with what is expected. Each data
 * row gives plain lists of paths and names, which rows_of and skipped_of turn into the
 * PreviewListing that both writers take. The JSON is compared with a document that whole_document
 * builds in memory from the same lists; the text is compared with literals in the data rows. The
 * lists are matched by index, so a path and its new name must stand at the same position.
 */
#include "preview_output.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// The rows of these files, each with its folder and record; a ".xmp" file is the sidecar of the row
// before it.
PreviewRows rows_of(const QStringList &paths, const QStringList &new_names)
{
    // new_names needs an entry for each path, and a ".xmp" path cannot come first, because
    // constLast() needs a row already in the list.
    PreviewRows rows;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // A sidecar does not use this new record: its row shares the record of the row before it.
        auto record = std::make_shared<FileInfo>();
        record->path = paths.at(i);
        const bool sidecar = paths.at(i).endsWith(QLatin1String(".xmp"));
        // "/p/Lyon/a.jpg" splits into the name "a.jpg" and the folder "/p/Lyon". The last field
        // stays empty for a media file; for "a.xmp" after "a.jpg" it is "a.jpg", which is what
        // marks the row as a sidecar.
        rows.append({ paths.at(i).section(u'/', -1), new_names.at(i), paths.at(i).section(u'/', 0, -2),
            sidecar ? rows.constLast().record : record, int(i), sidecar ? UnitRole::Sidecar : UnitRole::Media,
            sidecar ? rows.constLast().original : QString() });
    }
    return rows;
}

// The skipped files in the order a preview gives them: without capture time, names not valid
// UTF-8, then the other entries.
SkippedFiles skipped_of(const QStringList &missing, const QStringList &invalid, const SkippedEntries &entries)
{
    // The order of the groups and the wording of the reasons must match the loops in
    // whole_document, or the JSON comparison fails.
    SkippedFiles skipped;
    for (const QString &path : missing)
        skipped.append({ path, QStringLiteral("missing capture time") });
    for (const QString &path : invalid)
        skipped.append({ path, QStringLiteral("name is not valid UTF-8") });
    return skipped + entries;
}

// The document as a whole, built the way the tool built it before it wrote a row at a time: the
// streamed text must be the same, byte for byte.
std::string whole_document(const QStringList &paths, const PreviewListing &listing,
    const QStringList &missing, const QStringList &invalid, const SkippedEntries &entries, bool success,
    const QString &message, const std::optional<RenameListing> &rename)
{
    // ordered_json keeps keys in the order they are inserted, so the order of the assignments
    // below is part of the expected bytes.
    Json result;
    result["success"] = success;
    result["message"] = utf8(message);
    Json rows = Json::array();
    for (qsizetype i = 0; i < listing.rows.size(); ++i) {
        // The folder comes from the test's own path rather than from the row, so a wrong folder in
        // the streamed output shows up as a difference.
        const QString folder = paths.at(i).section(u'/', 0, -2);
        Json row{{"folder", utf8(folder)}, {"original", utf8(listing.rows.at(i).original)},
            {"new", utf8(listing.rows.at(i).new_name)}};
        // Both keys are left out for a media row, not written as false or as an empty string.
        if (!listing.rows.at(i).sidecar_of.isEmpty()) {
            row["sidecar"] = true;
            row["media"] = utf8(listing.rows.at(i).sidecar_of);
        }
        rows.push_back(row);
    }
    result["rows"] = rows;
    Json skipped = Json::array();
    for (const QString &path : missing)
        skipped.push_back(Json{{"path", utf8(path)}, {"reason", "missing capture time"}});
    for (const QString &path : invalid)
        skipped.push_back(Json{{"path", utf8(path)}, {"reason", "name is not valid UTF-8"}});
    for (const SkippedEntry &entry : entries)
        skipped.push_back(Json{{"path", utf8(entry.path)}, {"reason", utf8(entry.reason)}});
    result["skipped"] = skipped;
    // These keys depend on the optional alone: a rename with no actions still writes an empty
    // "actions" array, while a plain preview has none of the keys.
    if (rename) {
        result["undo_log"] = utf8(rename->undo_log);
        Json actions = Json::array();
        for (const ActionPair &action : rename->actions)
            actions.push_back(Json::array({utf8(action.first), utf8(action.second)}));
        result["actions"] = actions;
        result["rolled_back"] = rename->rolled_back;
        result["renamed_back"] = rename->renamed_back;
        Json left = Json::array();
        for (const QString &entry : rename->left_renamed)
            left.push_back(utf8(entry));
        result["left_renamed"] = left;
    }
    // Two-space indent, characters outside ASCII kept as UTF-8, and a replacement character
    // instead of an exception for invalid UTF-8. The final newline is not part of dump() but is
    // expected from the writer.
    return result.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

} // namespace

class TestPreviewOutput : public QObject
{
    Q_OBJECT

private slots:
    void json_is_the_whole_document_written_a_row_at_a_time_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("new_names");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<int>("rename"); // -1: preview only; else the number of actions
        QTest::addColumn<bool>("more"); // unreadable folders, names too long, files a rollback left renamed

        QTest::newRow("nothing at all") << QStringList{} << QStringList{} << QStringList{} << QStringList{} << -1 << false;
        QTest::newRow("rows in two folders, one unchanged")
            << QStringList{"/p/Lyon/a.jpg", "/p/Lyon/b.jpg", "/p/Paris/c.jpg"}
            << QStringList{"2022_001.jpg", "b.jpg", "2022_002.jpg"} << QStringList{} << QStringList{} << -1 << false;
        // The doubled backslash is C++ spelling: the path holds a backslash, x, E and 9 as plain
        // characters, and JSON doubles that backslash again.
        QTest::newRow("skipped only, both reasons")
            << QStringList{} << QStringList{} << QStringList{"/p/no date.jpg"} << QStringList{"/p/caf\\xE9.jpg"} << -1 << false;
        QTest::newRow("names that need escaping")
            << QStringList{"/p/\"q\"/a\\b.jpg", "/p/tab\there/line\nbreak.jpg", QString::fromUtf8("/p/Zürich/\x01\x1f\x7f😀.jpg")}
            << QStringList{"x\"y.jpg", "\r\n.jpg", QString::fromUtf8("日本.jpg")} << QStringList{"/p/\x02.jpg"}
            << QStringList{} << -1 << false;
        // Zero actions is not the same as -1: the rename is present, so its keys are written.
        QTest::newRow("a rename without actions") << QStringList{"/p/a.jpg"} << QStringList{"a.jpg"} << QStringList{}
                                                  << QStringList{} << 0 << false;
        QTest::newRow("a rename with actions") << QStringList{"/p/a.jpg", "/p/b.jpg"} << QStringList{"1.jpg", "2.jpg"}
                                               << QStringList{"/p/c.jpg"} << QStringList{} << 2 << false;
        // The two actions cover the first two rows, a.jpg and its sidecar a.xmp; b.jpg has a row
        // but no action.
        QTest::newRow("a sidecar row, unreadable folders, a name too long, a rollback that left a file renamed")
            << QStringList{"/p/a.jpg", "/p/a.xmp", "/p/b.jpg"} << QStringList{"1.jpg", "1.xmp", "2.jpg"}
            << QStringList{"/p/c.jpg"}
            << QStringList{"/p/caf\\xE9.jpg"} << 2 << true;
    }

    void json_is_the_whole_document_written_a_row_at_a_time()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, new_names);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, invalid);
        QFETCH(int, rename);
        QFETCH(bool, more);
        SkippedEntries entries;
        if (more)
            entries = {{QStringLiteral("/p/locked"), QStringLiteral("folder cannot be read")},
                {QStringLiteral("/p/long.jpg"), QStringLiteral("name too long for the file system")}};
        const PreviewRows rows = rows_of(paths, new_names);
        const SkippedFiles skipped = skipped_of(missing, invalid, entries);
        const PreviewListing listing { rows, skipped };
        ActionList actions;
        // With -1 the loop adds nothing; a positive count must not exceed the number of paths.
        for (int i = 0; i < rename; ++i)
            actions.append({paths.at(i), QStringLiteral("/p/") + new_names.at(i)});
        // A count of 2 also sets the rolled-back flag, so the rows with two actions cover true and
        // the row with none covers false.
        std::optional<RenameListing> renamed;
        if (rename >= 0)
            renamed.emplace(RenameListing{QStringLiteral("/home/u/rename_undo_1.jsonl"), actions, rename == 2,
                more ? 1 : 0, more ? QStringList{QStringLiteral("/p/2.jpg (old name taken)")} : QStringList{}});

        for (const bool success : {true, false}) {
            std::string streamed;
            // Counts calls to the callback: a writer that sent the whole document in one piece
            // would give 1 and fail for three rows.
            int pieces = 0;
            write_preview_json(listing, success, QStringLiteral("Completed \"ok\""), renamed, [&](std::string_view text) {
                streamed += text;
                ++pieces;
            });
            QCOMPARE(QByteArray::fromStdString(streamed),
                QByteArray::fromStdString(whole_document(paths, listing, missing, invalid, entries, success,
                    QStringLiteral("Completed \"ok\""), renamed)));
            // Written as it goes: no piece holds more than one row.
            QVERIFY(pieces >= rows.size());
        }
    }

    void text_lists_rows_by_folder_then_the_skipped_files_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("new_names");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<bool>("with_entries"); // an unreadable folder among the skipped entries
        QTest::addColumn<QString>("expected");

        // With nothing to list, not even a newline is written; the null QString here compares
        // equal to empty text.
        QTest::newRow("nothing: no output") << QStringList{} << QStringList{} << QStringList{} << QStringList{}
                                            << false << QString();
        // A new name equal to the old one is shown as unchanged. The blank line stands between
        // folders, with none after the last.
        QTest::newRow("two folders, one unchanged")
            << QStringList{"/p/Lyon/a.jpg", "/p/Lyon/b.jpg", "/p/Paris/c.jpg"}
            << QStringList{"1.jpg", "b.jpg", "2.jpg"} << QStringList{} << QStringList{} << false
            << QStringLiteral("/p/Lyon:\n  a.jpg  ->  1.jpg\n  b.jpg  ->  Unchanged (already compliant)\n\n"
                              "/p/Paris:\n  c.jpg  ->  2.jpg\n");
        // Rows are grouped only with the row just before them and are not sorted, so /p/A gets a
        // second heading after /p/B.
        QTest::newRow("a folder seen again after another starts a new group")
            << QStringList{"/p/A/a.jpg", "/p/B/b.jpg", "/p/A/c.jpg"} << QStringList{"1.jpg", "2.jpg", "3.jpg"}
            << QStringList{} << QStringList{} << false
            << QStringLiteral("/p/A:\n  a.jpg  ->  1.jpg\n\n/p/B:\n  b.jpg  ->  2.jpg\n\n/p/A:\n  c.jpg  ->  3.jpg\n");
        // Each reason gets one heading, and skipped files are listed with their full path. The
        // backslash in the last name is printed as it is, unlike in JSON.
        QTest::newRow("rows and both kinds of skipped files")
            << QStringList{"/p/A/a.jpg"} << QStringList{"1.jpg"} << QStringList{"/p/A/x.jpg", "/p/A/y.jpg"}
            << QStringList{"/p/A/caf\\xE9.jpg"} << false
            << QStringLiteral("/p/A:\n  a.jpg  ->  1.jpg\n\nSkipped (missing capture time):\n  /p/A/x.jpg\n  "
                              "/p/A/y.jpg\n\nSkipped (name is not valid UTF-8):\n  /p/A/caf\\xE9.jpg\n");
        // The blank line before a skipped group is a separator, written only when something came
        // before it.
        QTest::newRow("skipped files alone start without a blank line")
            << QStringList{} << QStringList{} << QStringList{"/p/x.jpg"} << QStringList{} << false
            << QStringLiteral("Skipped (missing capture time):\n  /p/x.jpg\n");
        // An escape character in a file name could drive the terminal, here with the clear-screen
        // sequence ESC[2J, so it is printed as the visible text \x1B.
        QTest::newRow("control characters escaped, skipped entries by reason")
            << QStringList{"/p/A/\x1b[2Ja.jpg"} << QStringList{"1\r.jpg"} << QStringList{} << QStringList{} << true
            << QStringLiteral("/p/A:\n  \\x1B[2Ja.jpg  ->  1\\r.jpg\n\nSkipped (folder cannot be read):\n  /p/A/locked\n");
        QTest::newRow("characters that turn or hide text escaped")
            << QStringList { QStringLiteral("/p/A/IMG_\u202Egnp.exe.jpg"),
                   QStringLiteral("/p/A/\uFEFFa\u200B\u2066b.jpg") }
            << QStringList { QStringLiteral("1\u2028.jpg"), QStringLiteral("2\u2029\u200F.jpg") }
            << QStringList {} << QStringList {} << false
            << QStringLiteral("/p/A:\n  IMG_\\u202Egnp.exe.jpg  ->  1\\u2028.jpg\n"
                              "  \\uFEFFa\\u200B\\u2066b.jpg  ->  2\\u2029\\u200F.jpg\n");
        QTest::newRow("a sidecar row is marked")
            << QStringList{"/p/A/a.jpg", "/p/A/a.xmp"} << QStringList{"1.jpg", "1.xmp"} << QStringList{}
            << QStringList{} << false << QStringLiteral("/p/A:\n  a.jpg  ->  1.jpg\n  a.xmp  ->  1.xmp  (sidecar)\n");
    }

    void text_lists_rows_by_folder_then_the_skipped_files()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, new_names);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, invalid);
        QFETCH(bool, with_entries);
        QFETCH(QString, expected);
        const PreviewRows rows = rows_of(paths, new_names);
        std::string written;
        // Built for every data row but passed on only when with_entries is set; otherwise an empty
        // list takes its place.
        const SkippedEntries entries{{QStringLiteral("/p/A/locked"), QStringLiteral("folder cannot be read")}};
        const SkippedFiles skipped = skipped_of(missing, invalid, with_entries ? entries : SkippedEntries {});
        write_preview_text(PreviewListing { rows, skipped }, [&](std::string_view text) { written += text; });
        QCOMPARE(QString::fromStdString(written), expected);
    }
};

// Runs on a QCoreApplication, so the test needs no display. The .moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPreviewOutput)
#include "test_preview_output.moc"
