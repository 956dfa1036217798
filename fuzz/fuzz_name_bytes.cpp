// File names as raw bytes: how a name that is not valid UTF-8 is shown.
#include "fuzz_support.h"

#include "selection/file_list_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = fuzz::bytes(data, size);
    const QString shown = escape_invalid_utf8(raw);
    const bool nameable = QFile::encodeName(QFile::decodeName(raw)) == raw;
    if (nameable && shown != QFile::decodeName(raw))
        fuzz::fail("a valid name is shown differently from its text");
    if (!nameable && !shown.contains(QLatin1String("\\x")))
        fuzz::fail("a name no text can hold is shown without an escaped byte");
    if (!shown.contains(QChar::ReplacementCharacter) || raw.contains("\xEF\xBF\xBD"))
        return 0;
    fuzz::fail("a replacement character appeared that the name does not hold");
}
