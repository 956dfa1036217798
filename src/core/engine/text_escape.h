#pragma once

#include <QString>

// The text with every control character escaped, so that a file name can never steer a terminal or
// fake a line: "\n", "\r", "\t" and "\xHH" for the rest of C0, DEL and C1 (U+0080 to U+009F),
// written as the bytes of names that are not valid UTF-8 are ("\x1B"), and "\uHHHH" for the characters
// that reorder or hide text (bidirectional controls, zero-width marks, line and paragraph separators,
// U+FEFF). Other text is unchanged.
QString escape_control_characters(const QString &text);
