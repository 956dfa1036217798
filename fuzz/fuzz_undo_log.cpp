// The undo-log reader on any bytes: a log is a file the user may pick from anywhere, cut short by a
// crash, or written by something else entirely (steps with identities, undo and rollback walks,
// records left as they were, closing records of every kind).
#include "fuzz_support.h"

#include "engine/rollback.h"
#include "engine/undo_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::scratch_file(QStringLiteral("rename_undo_fuzz.jsonl"), fuzz::bytes(data, size));
    const UndoLogContents contents = UndoLogManager::read_log(path);
    const ActionList actions = UndoLogManager::load_actions(path);
    if (actions != contents.actions())
        fuzz::fail("load_actions and read_log disagree");
    if (contents.rolled_back && !contents.remaining.isEmpty())
        fuzz::fail("a rolled-back log still offers steps to undo");
    if (contents.remaining.size() > contents.steps.size())
        fuzz::fail("more steps to undo than steps in the log");
    if (contents.damaged_lines < 0 || contents.renames < 0 || contents.renames > contents.steps.size())
        fuzz::fail("counts out of range");
    if ((contents.damaged_lines > 0) != (contents.state == UndoLogState::Damaged))
        fuzz::fail("damaged lines and the damaged state disagree");
    if (contents.state == UndoLogState::Undone && !contents.remaining.isEmpty())
        fuzz::fail("an undone log still offers steps to undo");
    if (undo_log_state_text(contents.state).isEmpty())
        fuzz::fail("a state without a name");
    // Every remaining step is one of the log's steps, in the same order.
    qsizetype at = 0;
    for (const UndoStep &step : contents.remaining) {
        while (at < contents.steps.size() && !(contents.steps.at(at) == step))
            ++at;
        if (at == contents.steps.size())
            fuzz::fail("a step to undo that the log does not hold");
        ++at;
    }
    // Every step read must survive the form the undo walk takes it in.
    for (const QVariant &action : engine::actions_to_variants(actions)) {
        const engine::NormalizedAction normalized = engine::_normalize_action(action);
        (void)normalized;
    }
    return 0;
}
