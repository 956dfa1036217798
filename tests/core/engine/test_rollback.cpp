/*
 * Checks how recorded renames are taken back: by an undo, by the replay of single steps under
 * stricter checks, and by the rollback that follows a failed or stopped run. The tests build a
 * small folder in the state that the renames left behind, hand over the steps in the order they
 * were made, and compare the result, the log lines and the files afterwards. Steps are walked last
 * to first, since a later rename may have reused a name that an earlier one freed. A step that
 * can't be undone doesn't end the walk, but a file that keeps its new name makes the outcome
 * incomplete. The last test covers the whole path, from a real run through its undo log on disk to
 * the restored folder.
 */
#include "engine/executor.h"
#include "executor_harness.h"
#include "engine/rollback.h"
#include "engine/safe_rename.h"
#include "naming/rules.h"
#include "engine/undo_log.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Expected = std::pair<QString, QString>; // "" for absent

// "name=content" entries become files.
void create_state(const QString &folder, const QStringList &state)
{
    for (const QString &entry : state) {
        // The first "=" splits the entry, so content may hold more of them but a name may not. For
        // "A.jpg=b", eq is 5: the name is the 5 characters before it and the content starts at 6.
        // An entry must have an "=", because with eq at -1 both halves would be the whole entry.
        const qsizetype eq = entry.indexOf(u'=');
        write_file(QDir(folder).filePath(entry.left(eq)), entry.mid(eq + 1).toUtf8());
    }
}

// "old>new" names to actions in the folder; "!" marks an entry kept as given (an invalid record).
QVariantList make_actions(const QString &folder, const QStringList &steps)
{
    // The list keeps the order of the steps, which is the order in which the renames were made.
    // The undo depends on this, as it starts from the end.
    QVariantList actions;
    for (const QString &step : steps) {
        if (step.startsWith(u'!')) {
            // "note" is none of the keys from which a path is read, so the record yields neither
            // an old nor a new path.
            actions << QVariantMap{{QStringLiteral("note"), step.mid(1)}};
            continue;
        }
        // Each plain step needs a ">", or ends.at(1) would be out of range. The names are only
        // joined to the folder, so "gone/B.jpg" can point into a subfolder that doesn't exist.
        const QStringList ends = step.split(u'>');
        actions << QVariant::fromValue(ActionPair{QDir(folder).filePath(ends.at(0)), QDir(folder).filePath(ends.at(1))});
    }
    return actions;
}

} // namespace

// QtTest runs each private slot as a test and pairs x_data() with x(): the first fills a table,
// the second is called once for each row. A temporary folder made inside x() is therefore new for
// each row and is deleted with its contents when the call ends.
class TestRollback : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first test.
    void initTestCase() { isolate_home(); }

    // An empty string in the two path columns means that no path may be returned.
    // normalize_action() turns it into a check that the optional is unset.
    void normalize_action_data()
    {
        QTest::addColumn<QVariant>("action");
        QTest::addColumn<QString>("old_path");
        QTest::addColumn<QString>("new_path");
        QTest::newRow("pair") << QVariant::fromValue(ActionPair{QStringLiteral("/a"), QStringLiteral("/b")})
                              << QStringLiteral("/a") << QStringLiteral("/b");
        QTest::newRow("undo log record")
            << QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("rename")}, {QStringLiteral("old"), QStringLiteral("/a")},
                                    {QStringLiteral("new"), QStringLiteral("/b")}})
            << QStringLiteral("/a") << QStringLiteral("/b");
        // "old" is there but empty, so the search goes on to "old_path" and finds /a; "from" comes
        // later and its /x is not used. The new path is found under "to" because no earlier key
        // for it is present.
        QTest::newRow("first non-empty member wins")
            << QVariant(QVariantMap{{QStringLiteral("old"), QString()}, {QStringLiteral("old_path"), QStringLiteral("/a")},
                                    {QStringLiteral("from"), QStringLiteral("/x")}, {QStringLiteral("to"), QStringLiteral("/b")}})
            << QStringLiteral("/a") << QStringLiteral("/b");
        QTest::newRow("json object") << QVariant(QJsonObject{{QStringLiteral("from"), QStringLiteral("/a")},
                                                             {QStringLiteral("new_path"), QStringLiteral("/b")}})
                                     << QStringLiteral("/a") << QStringLiteral("/b");
        // Only the first two elements count; /c is ignored.
        QTest::newRow("sequence of three") << QVariant(QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")})
                                           << QStringLiteral("/a") << QStringLiteral("/b");
        QTest::newRow("json array") << QVariant(QJsonArray{QStringLiteral("/a"), QStringLiteral("/b")})
                                    << QStringLiteral("/a") << QStringLiteral("/b");
        // One element isn't taken as an old path with the new one missing: the sequence is too
        // short, so both sides stay unset.
        QTest::newRow("sequence of one") << QVariant(QStringList{QStringLiteral("/a")}) << QString() << QString();
        QTest::newRow("record without paths") << QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("rename")}})
                                              << QString() << QString();
        // The two sides are judged separately: an empty new path doesn't take the old one away.
        QTest::newRow("empty new") << QVariant::fromValue(ActionPair{QStringLiteral("/a"), QString()})
                                   << QStringLiteral("/a") << QString();
        // A bare string is neither a path nor a sequence of one, so it gives nothing.
        QTest::newRow("plain text") << QVariant(QStringLiteral("/a")) << QString() << QString();
        QTest::newRow("nothing") << QVariant() << QString() << QString();
    }

    void normalize_action()
    {
        QFETCH(QVariant, action);
        QFETCH(QString, old_path);
        QFETCH(QString, new_path);
        const auto [got_old, got_new] = engine::_normalize_action(action);
        QCOMPARE(got_old.value_or(QString()), old_path);
        QCOMPARE(got_new.value_or(QString()), new_path);
        // value_or() gives an empty string both for an unset optional and for one that holds an
        // empty string. These two checks tell them apart: an empty path must come back as unset.
        QCOMPARE(got_old.has_value(), !old_path.isEmpty());
        QCOMPARE(got_new.has_value(), !new_path.isEmpty());
    }

    // The "steps" column is in renaming order, while the log shows the undo going backwards. In
    // the swap, B.jpg goes to T.jpg first, which frees B.jpg for the content now in A.jpg, and
    // T.jpg then fills A.jpg. Walked forwards, the first step would look for T.jpg, which isn't
    // there yet. "@/" in a log line stands for the temporary folder, whose path isn't known when
    // the rows are built.
    void undo_run_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("after");

        // After the swap A<->B through T: A holds B's content and B holds A's.
        QTest::newRow("resolved swap")
            << QStringList{QStringLiteral("A.jpg=b"), QStringLiteral("B.jpg=a")}
            << QStringList{QStringLiteral("A.jpg>T.jpg"), QStringLiteral("B.jpg>A.jpg"), QStringLiteral("T.jpg>B.jpg")}
            << true
            << QStringList{QStringLiteral("Recovery started (3 actions)"), QStringLiteral("Recovered: B.jpg -> T.jpg"),
                           QStringLiteral("Recovered: A.jpg -> B.jpg"), QStringLiteral("Recovered: T.jpg -> A.jpg"),
                           QStringLiteral("Recovery completed: success 3, skipped 0, failed 0")}
            << QStringList{QStringLiteral("A.jpg=a"), QStringLiteral("B.jpg=b")};
        // Neither B1.jpg nor A1.jpg exists, so both steps are skipped, yet the undo succeeds: no
        // file is left under a new name.
        QTest::newRow("second undo finds nothing")
            << QStringList{QStringLiteral("A.jpg=a"), QStringLiteral("B.jpg=b")}
            << QStringList{QStringLiteral("A.jpg>A1.jpg"), QStringLiteral("B.jpg>B1.jpg")} << true
            << QStringList{QStringLiteral("Recovery started (2 actions)"), QStringLiteral("Skipped: file not found: B1.jpg"),
                           QStringLiteral("Skipped: file not found: A1.jpg"),
                           QStringLiteral("Recovery completed: success 0, skipped 2, failed 0")}
            << QStringList{QStringLiteral("A.jpg=a"), QStringLiteral("B.jpg=b")};
        // A file that keeps its new name makes the undo incomplete, and is named.
        QTest::newRow("old name taken by a new file")
            << QStringList{QStringLiteral("A.jpg=new file"), QStringLiteral("A1.jpg=a")}
            << QStringList{QStringLiteral("A.jpg>A1.jpg")} << false
            << QStringList{QStringLiteral("Recovery started (1 action)"), QStringLiteral("Skipped: target already exists: A.jpg"),
                           QStringLiteral("Recovery completed: success 0, skipped 1, failed 0"),
                           QStringLiteral("⚠️ Not restored: @/A1.jpg (target already exists: A.jpg)")}
            << QStringList{QStringLiteral("A.jpg=new file"), QStringLiteral("A1.jpg=a")};
        // The bad record is last in the list and so is met first; the walk still goes on to
        // A1.jpg. Unlike a file that is gone, an invalid record makes the result false, and the
        // closing line shows "?" because there is no path to name.
        QTest::newRow("invalid record in between")
            << QStringList{QStringLiteral("A1.jpg=a")}
            << QStringList{QStringLiteral("A.jpg>A1.jpg"), QStringLiteral("!damaged")} << false
            << QStringList{QStringLiteral("Recovery started (2 actions)"),
                           QStringLiteral("Skipped: invalid recovery record: {\"note\":\"damaged\"}"),
                           QStringLiteral("Recovered: A1.jpg -> A.jpg"),
                           QStringLiteral("Recovery completed: success 1, skipped 1, failed 0"),
                           QStringLiteral("⚠️ Not restored: ? (invalid recovery record)")}
            << QStringList{QStringLiteral("A.jpg=a")};
        // The old name has 304 characters, more than the 255 bytes that common Linux file systems
        // allow, so the rename back fails in the system call itself. This step is tried first,
        // which lets the row show that A1.jpg is still recovered after an error.
        QTest::newRow("rename back fails, walk goes on")
            << QStringList{QStringLiteral("A1.jpg=a"), QStringLiteral("B1.jpg=b")}
            << QStringList{QStringLiteral("A.jpg>A1.jpg"), QString(300, u'B') + QStringLiteral(".jpg>B1.jpg")} << false
            << QStringList{QStringLiteral("Recovery started (2 actions)"),
                           QStringLiteral("Error: failed to recover B1.jpg: File name too long"),
                           QStringLiteral("Recovered: A1.jpg -> A.jpg"),
                           QStringLiteral("Recovery completed: success 1, skipped 0, failed 1"),
                           QStringLiteral("⚠️ Not restored: @/B1.jpg (File name too long)")}
            << QStringList{QStringLiteral("A.jpg=a"), QStringLiteral("B1.jpg=b")};
        // An empty list is a failure for an undo, with a message of its own. The automatic
        // rollback treats the same input as a success.
        QTest::newRow("no actions") << QStringList() << QStringList() << false
                                    << QStringList{QStringLiteral("No rename record to recover.")} << QStringList();
    }

    void undo_run()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(bool, success);
        QFETCH(QStringList, log);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        create_state(dir.path(), before);
        QStringList lines;
        QList<int> progress;
        QList<std::pair<int, int>> processed;
        engine::UndoCallbacks cb;
        cb.log_cb = [&](const LogEvent &l_event) {
            const QString l = l_event.text();
            lines << l;
        };
        cb.progress_cb = [&](int p) { progress << p; };
        cb.file_processed_cb = [&](int done, int total) { processed.append({done, total}); };
        QCOMPARE(engine::undo_renames(make_actions(dir.path(), steps), cb), success);
        // Only now is the folder known: "@/A1.jpg" becomes the full path that the log gives for a
        // file that was not restored.
        log.replaceInStrings(QStringLiteral("@/"), dir.path() + u'/');
        QCOMPARE(unstamped(lines), log);
        QCOMPARE(folder_state(dir.path()), after);
        // Progress must end at 100 in every row, also after skips and failures and even with no
        // actions. last() needs at least one entry, so the undo has to report progress at least
        // once.
        QCOMPARE(progress.last(), 100);
        // One report per step, whether it was recovered, skipped, failed or invalid; the swap ends
        // with {3, 3}.
        QCOMPARE(processed.size(), steps.size());
        // last() may not be called on an empty list, which is what the row without actions leaves.
        if (!steps.isEmpty())
            QCOMPARE(processed.last(), std::make_pair(int(steps.size()), int(steps.size())));
    }

    // An undo log may come from anywhere; a step between two folders is refused (counted as
    // failed, named in the log) and the other steps are undone.
    void undo_refuses_steps_between_folders_data()
    {
        QTest::addColumn<QString>("old_name"); // relative to the photo folder
        QTest::addColumn<bool>("refused");
        QTest::newRow("other folder") << QStringLiteral("../elsewhere/A.jpg") << true;
        QTest::newRow("parent folder") << QStringLiteral("../A.jpg") << true;
        // Being below the photo folder isn't enough: the old and the new path must have the very
        // same parent folder.
        QTest::newRow("subfolder") << QStringLiteral("sub/A.jpg") << true;
        // Lexically the photo folder, but the link leads out of it.
        QTest::newRow("out through a link") << QStringLiteral("link/../A.jpg") << true;
        // Comparing the paths as text would refuse this one, though it leads back to the photo
        // folder.
        QTest::newRow("same folder, written differently") << QStringLiteral("./sub/../A.jpg") << false;
    }

    void undo_refuses_steps_between_folders()
    {
        QFETCH(QString, old_name);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("photos"));
        create_state(folder, {QStringLiteral("A1.jpg=a"), QStringLiteral("B1.jpg=b")});
        // The link will point at the inner folder, so on disk "link/.." is "elsewhere", while
        // cleaning the path as text would give the photo folder. With the two levels, a file moved
        // through the link would turn up in "elsewhere", where the end of the test looks.
        QDir().mkpath(dir.filePath(QStringLiteral("elsewhere/deeper")));
        // "sub" has to exist, or the system could not resolve "./sub/../A.jpg" in the row that
        // must succeed.
        QDir().mkpath(QDir(folder).filePath(QStringLiteral("sub")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere/deeper")), QDir(folder).filePath(QStringLiteral("link"))));
        const QString old_path = folder + u'/' + old_name;
        const QString new_path = QDir(folder).filePath(QStringLiteral("A1.jpg"));
        // The harmless step for B.jpg comes second and is therefore undone first, before the step
        // under test.
        const QVariantList actions{QVariant::fromValue(ActionPair{old_path, new_path}),
                                   QVariant::fromValue(ActionPair{QDir(folder).filePath(QStringLiteral("B.jpg")),
                                                                  QDir(folder).filePath(QStringLiteral("B1.jpg"))})};
        QStringList lines;
        engine::UndoCallbacks cb;
        cb.log_cb = [&](const LogEvent &l_event) {
            const QString l = l_event.text();
            lines << l;
        };
        QCOMPARE(engine::undo_renames(actions, cb), !refused);

        // A refusal names both full paths in the direction of the undo, from new to old, with the
        // old path exactly as it was written. A recovery gives the bare names only.
        const QString first_step = refused
            ? QStringLiteral("Error: refused to move a file between folders: %1 -> %2").arg(new_path, old_path)
            : QStringLiteral("Recovered: A1.jpg -> A.jpg");
        // A refused step counts as failed, not as skipped.
        QStringList expected{QStringLiteral("Recovery started (2 actions)"), QStringLiteral("Recovered: B1.jpg -> B.jpg"),
                             first_step,
                             refused ? QStringLiteral("Recovery completed: success 1, skipped 0, failed 1")
                                     : QStringLiteral("Recovery completed: success 2, skipped 0, failed 0")};
        if (refused)
            expected.append(QStringLiteral("⚠️ Not restored: %1 (refused: not in the same folder)").arg(new_path));
        QCOMPARE(unstamped(lines), expected);
        // The parentheses around the lists keep the preprocessor from taking the commas inside the
        // braces as separators of the macro's arguments.
        QCOMPARE(folder_state(folder), refused ? (QStringList{QStringLiteral("A1.jpg=a"), QStringLiteral("B.jpg=b")})
                                               : (QStringList{QStringLiteral("A.jpg=a"), QStringLiteral("B.jpg=b")}));
        // A refused file must not have landed in any of the places the rows aim at: the parent
        // folder, "elsewhere" (directly or through the link) or "sub". The parent does hold
        // folders, so these lists are empty only because folders aren't counted.
        QVERIFY(list_names(dir.path()).isEmpty());
        QVERIFY(list_names(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());
        QVERIFY(list_names(dir.filePath(QStringLiteral("elsewhere/deeper"))).isEmpty());
        QVERIFY(list_names(QDir(folder).filePath(QStringLiteral("sub"))).isEmpty());
    }

    // A replayed log may be crafted: a step is made only on a file or link at its new path, whose
    // name this program could have written, and (when the log knows it) only on the very file the
    // step moved.
    void replay_checks_data()
    {
        // "line" is a single line that must be in the log, not the whole log; "@" in it stands for
        // the step's new path.
        QTest::addColumn<QString>("setup");    // what is at the step's new path
        QTest::addColumn<QString>("new_name");
        QTest::addColumn<bool>("with_identity"); // the step carries the identity of the file at new
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("line");
        const QString named = QStringLiteral("2022-04-05___001___x___11.00.00__A.jpg");
        QTest::newRow("a file of the program's name") << "file" << named << true << true
                                                      << QStringLiteral("Recovered: %1 -> A.jpg").arg(named);
        // Without an identity the step is judged by the name and the kind of file alone, and a
        // temporary name passes as one the program could have written.
        QTest::newRow("a temporary park name") << "file" << QStringLiteral("__renametmp__1700000000.jpg") << false
                                               << true << QStringLiteral("Recovered: __renametmp__1700000000.jpg -> A.jpg");
        QTest::newRow("a link, moved as a link") << "dangling link" << named << true << true
                                                 << QStringLiteral("Recovered: %1 -> A.jpg").arg(named);
        QTest::newRow("a system-like name") << "file" << QStringLiteral("passwd") << false << false
                                            << QStringLiteral("Error: refused to rename a file this program did not name: @");
        // The name is one that passes in the rows above, so it is the kind of entry that gets this
        // step refused.
        QTest::newRow("a folder") << "folder" << named << false << false
                                  << QStringLiteral("Error: refused to move what is not a file: @");
        // Name and kind are both fine here; only the identity shows that this isn't the file that
        // was moved. It counts as a skip, not as an error.
        QTest::newRow("another file under the name") << "other file" << named << true << false
                                                     << QStringLiteral("Skipped: another file now has this name: %1").arg(named);
    }

    void replay_checks()
    {
        QFETCH(QString, setup);
        QFETCH(QString, new_name);
        QFETCH(bool, with_identity);
        QFETCH(bool, restored);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString old_path = dir.filePath(QStringLiteral("A.jpg"));
        const QString new_path = dir.filePath(new_name);
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(new_path));
        else if (setup == QLatin1String("dangling link"))
            QVERIFY(QFile::link(QStringLiteral("gone.jpg"), new_path));
        else
            write_file(new_path, "a");
        UndoStep step{old_path, new_path, std::nullopt};
        // The identity has to be taken before the file is exchanged below. Taken afterwards, it
        // would belong to the newcomer, and the step would wrongly match.
        if (with_identity)
            step.identity = path_status(new_path).identity;
        if (setup == QLatin1String("other file")) { // the file went; another took its name
            // The second file is made while the first still exists, so the two can't share an
            // inode number. A file created after the removal could be given the freed one.
            const QString other = write_file(dir.filePath(QStringLiteral("other.jpg")), "other");
            // QFile::rename() doesn't overwrite, so the name has to be free first.
            QVERIFY(QFile::remove(new_path));
            QVERIFY(QFile::rename(other, new_path));
        }
        // A folder has no content to read. The value matters only in the row with the refused
        // name, where the file must keep its "a".
        const QByteArray before = setup == QLatin1String("folder") ? QByteArray() : read_all(new_path);

        QStringList lines;
        QStringList left_steps;
        engine::UndoCallbacks cb;
        cb.log_cb = [&](const LogEvent &l_event) {
            const QString l = l_event.text();
            lines << l;
        };
        // The second argument is the step's new path, the place where the file still lies.
        cb.step_left_cb = [&](const QString &, const QString &n, const QString &) { left_steps << n; };
        // The name, kind and identity checks are asked for here; the other undo tests leave this
        // member at its default.
        cb.replay_checks = true;
        const engine::UndoOutcome outcome = engine::undo_steps({step}, cb);
        QCOMPARE(outcome.complete(), restored);
        // replace() changes the string in place, hence the copy of the fetched line. On a mismatch
        // the whole log is printed.
        QVERIFY2(unstamped(lines).contains(QString(line).replace(u'@', new_path)), qPrintable(lines.join(u'\n')));
        // path_status() has to look at the link itself for the row with the dangling link: a check
        // that follows links, such as QFile::exists(), would call it missing.
        QCOMPARE(path_status(old_path).exists(), restored);
        QCOMPARE(path_status(new_path).exists(), !restored);
        QCOMPARE(left_steps, restored ? QStringList() : QStringList{new_path});
        // The link holds the relative name "gone.jpg", and symLinkTarget() returns it as an
        // absolute path, resolved from the link's folder. Getting this target shows that the link
        // was moved, rather than followed or replaced by a file.
        if (restored && setup == QLatin1String("dangling link"))
            QCOMPARE(QFileInfo(old_path).symLinkTarget(), dir.filePath(QStringLiteral("gone.jpg")));
        // A step that isn't made must leave the content alone, including that of the file which
        // took over the name.
        if (!restored && setup != QLatin1String("folder"))
            QCOMPARE(read_all(new_path), setup == QLatin1String("other file") ? QByteArray("other") : before);
    }

    void undo_stopped()
    {
        QTemporaryDir dir;
        create_state(dir.path(), {QStringLiteral("A1.jpg=a"), QStringLiteral("B1.jpg=b")});
        QStringList lines;
        int checks = 0;
        bool marked = false;
        engine::UndoCallbacks cb;
        cb.log_cb = [&](const LogEvent &l_event) {
            const QString l = l_event.text();
            lines << l;
        };
        // The first question is answered with no and the second with yes, so exactly one step is
        // undone. That is B.jpg, the last one renamed; A1.jpg keeps its new name.
        cb.cancel_cb = [&] { return ++checks > 1; };
        cb.mark_cancelled_cb = [&] { marked = true; };
        QVERIFY(!engine::undo_renames(make_actions(dir.path(), {QStringLiteral("A.jpg>A1.jpg"), QStringLiteral("B.jpg>B1.jpg")}), cb));
        QVERIFY(marked);
        // A cancelled undo ends with its own line, and no totals follow.
        QCOMPARE(unstamped(lines), (QStringList{QStringLiteral("Recovery started (2 actions)"), QStringLiteral("Recovered: B1.jpg -> B.jpg"),
                                                QStringLiteral("Recovery cancelled.")}));
        QCOMPARE(list_names(dir.path()), (QStringList{QStringLiteral("A1.jpg"), QStringLiteral("B.jpg")}));
    }

    void automatic_rollback_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("stop_after_checks"); // -1: never
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("undone");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("after");
        // The expected log is empty: a rollback says nothing about steps that work, while an undo
        // logs each one.
        QTest::newRow("every step reverses")
            << QStringList{QStringLiteral("A1.jpg=a"), QStringLiteral("B1.jpg=b"), QStringLiteral("C1.jpg=c")}
            << QStringList{QStringLiteral("A.jpg>A1.jpg"), QStringLiteral("B.jpg>B1.jpg"), QStringLiteral("C.jpg>C1.jpg")}
            << -1 << true << 3 << 0 << 0 << QStringList()
            << QStringList{QStringLiteral("A.jpg=a"), QStringLiteral("B.jpg=b"), QStringLiteral("C.jpg=c")};
        // The folder "gone" doesn't exist, so moving B1.jpg back fails with the system's own
        // message. The steps on both sides of it are still reversed, which gives 2 undone and 1
        // error.
        QTest::newRow("one step cannot be reversed")
            << QStringList{QStringLiteral("A1.jpg=a"), QStringLiteral("B1.jpg=b"), QStringLiteral("C1.jpg=c")}
            << QStringList{QStringLiteral("A.jpg>A1.jpg"), QStringLiteral("gone/B.jpg>B1.jpg"), QStringLiteral("C.jpg>C1.jpg")}
            << -1 << false << 2 << 0 << 1
            << QStringList{QStringLiteral("Warning: auto rollback failed: B1.jpg -> B.jpg: No such file or directory")}
            << QStringList{QStringLiteral("A.jpg=a"), QStringLiteral("B1.jpg=b"), QStringLiteral("C.jpg=c")};
        // Skips are silent, but a step whose file keeps its new name makes the rollback partial.
        QTest::newRow("skips are silent")
            << QStringList{QStringLiteral("A.jpg=new"), QStringLiteral("A1.jpg=a")}
            << QStringList{QStringLiteral("A.jpg>A1.jpg"), QStringLiteral("B.jpg>B1.jpg"), QStringLiteral("!bad")}
            << -1 << false << 0 << 3 << 0 << QStringList()
            << QStringList{QStringLiteral("A.jpg=new"), QStringLiteral("A1.jpg=a")};
        // One check passes, B1.jpg is moved back, and the second check stops the walk. The step
        // for A1.jpg was not reached, so it counts neither as skipped nor as an error, but ok is
        // false.
        QTest::newRow("stopped")
            << QStringList{QStringLiteral("A1.jpg=a"), QStringLiteral("B1.jpg=b")}
            << QStringList{QStringLiteral("A.jpg>A1.jpg"), QStringLiteral("B.jpg>B1.jpg")}
            << 1 << false << 1 << 0 << 0 << QStringList()
            << QStringList{QStringLiteral("A1.jpg=a"), QStringLiteral("B.jpg=b")};
        // The limit of 0 would stop at the very first check, yet the result is ok: with no steps
        // there is nothing to cancel.
        QTest::newRow("nothing to do") << QStringList() << QStringList() << 0 << true << 0 << 0 << 0 << QStringList()
                                       << QStringList();
    }

    void automatic_rollback()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(int, stop_after_checks);
        QFETCH(bool, ok);
        QFETCH(int, undone);
        QFETCH(int, skipped);
        QFETCH(int, errors);
        QFETCH(QStringList, log);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        create_state(dir.path(), before);
        QStringList lines;
        int checks = 0;
        bool marked = false;
        engine::RollbackCallbacks cb;
        cb.log_cb = [&](const LogEvent &l_event) {
            const QString l = l_event.text();
            lines << l;
        };
        // The counter rises after the comparison, so a limit of n lets n checks pass and stops at
        // the next. With 1, the first check compares 0 and the second compares 1. A negative limit
        // is never reached.
        cb.cancel_cb = [&] { return stop_after_checks >= 0 && checks++ >= stop_after_checks; };
        cb.mark_cancelled_cb = [&] { marked = true; };
        const RollbackStats stats = engine::_rollback_rename_actions(make_actions(dir.path(), steps), cb);
        QCOMPARE(stats.ok, ok);
        QCOMPARE(stats.undone, undone);
        // The row with silent skips counts three different cases: an invalid record, B1.jpg that
        // isn't there, and A.jpg whose name is taken.
        QCOMPARE(stats.skipped, skipped);
        QCOMPARE(stats.errors, errors);
        QCOMPARE(unstamped(lines), log);
        QCOMPARE(folder_state(dir.path()), after);
        // The callback must be called when the rollback is really cut short, and not when there
        // were no steps.
        QCOMPARE(marked, stop_after_checks >= 0 && !steps.isEmpty());
    }

    // A run in a folder with a Chinese name, undone later from its undo log alone.
    void undo_from_log_file()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("照片/巴黎_旅行"));
        create_state(folder, {QStringLiteral("甲.jpg=1"), QStringLiteral("乙.jpg=2"), QStringLiteral("丙.jpg=3")});
        // Declared outside the block because the path is all that is carried over; the harness and
        // its undo log object are gone before the undo begins.
        QString log_path;
        {
            ExecutorHarness harness(QStringLiteral("from_log"));
            QList<RenameOp> ops;
            // The first two operations swap two names and the third is a plain rename to a name
            // with a space in it.
            for (const auto &[from, to] : {std::pair{QStringLiteral("甲.jpg"), QStringLiteral("乙.jpg")},
                                           std::pair{QStringLiteral("乙.jpg"), QStringLiteral("甲.jpg")},
                                           std::pair{QStringLiteral("丙.jpg"), QStringLiteral("新 丙.jpg")}}) {
                const QString src = QDir(folder).filePath(from);
                ops.append(RenameOp { naming::norm_path(src), QString(), src, QDir(folder).filePath(to) });
            }
            QVERIFY(harness.run(ops).success);
            log_path = harness.undo_log.path();
            // The number of steps is passed, not the number of operations: in a swap each target
            // is still taken, so a detour through another name can make more steps than the three
            // operations.
            harness.undo_log.finalize(undo_log_meta_members(0, false, harness.steps.size()));
            // What is read back from disk must equal the steps that were made, order included,
            // since the undo relies on it.
            QCOMPARE(UndoLogManager::load_actions(log_path), harness.steps);
        }
        // The contents show the swap: 1 has moved to 乙 and 2 to 甲. The expected names stand in
        // code point order: 乙 (U+4E59), 新 (U+65B0), 甲 (U+7532).
        QCOMPARE(folder_state(folder), (QStringList{QStringLiteral("乙.jpg=1"), QStringLiteral("新 丙.jpg=3"),
                                                    QStringLiteral("甲.jpg=2")}));
        // The log is read again from its file, and the callbacks are left empty, so the undo has
        // to work without any of them set.
        QVERIFY(engine::undo_renames(engine::actions_to_variants(UndoLogManager::load_actions(log_path)), {}));
        QCOMPARE(folder_state(folder), (QStringList{QStringLiteral("丙.jpg=3"), QStringLiteral("乙.jpg=2"),
                                                    QStringLiteral("甲.jpg=1")}));
    }
};

// Runs the class with a QCoreApplication, so no display is needed. The moc file has to be included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRollback)
#include "test_rollback.moc"
