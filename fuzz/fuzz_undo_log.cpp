// The undo-log reader on any bytes: a log is a file the user may pick from anywhere, cut short by a
// crash, or written by something else entirely.
#include "fuzz_support.h"

#include "engine/rollback.h"
#include "engine/undo_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::scratch_file(QStringLiteral("rename_undo_fuzz.jsonl"), fuzz::bytes(data, size));
    const UndoLogContents contents = UndoLogManager::read_log(path);
    const ActionList actions = UndoLogManager::load_actions(path);
    if (contents.rolled_back && !actions.isEmpty())
        fuzz::fail("a rolled-back log still offers steps to undo");
    if (!contents.rolled_back && actions != contents.actions)
        fuzz::fail("load_actions and read_log disagree");
    // Every step read must survive the form the undo walk takes it in.
    for (const QVariant &action : engine::actions_to_variants(contents.actions)) {
        const engine::NormalizedAction normalized = engine::_normalize_action(action);
        (void)normalized;
    }
    return 0;
}
