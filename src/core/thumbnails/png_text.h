#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The text entries of PNG files (tEXt, zTXt and iTXt chunks), read and written without decoding the
// picture: the shared thumbnail cache keeps a thumbnail's facts (Thumb::URI, Thumb::MTime, ...) in them.
namespace png_text {

using Entries = QList<std::pair<QByteArray, QString>>;

// Every text entry by keyword (the first of a repeated keyword wins), or nothing when the bytes are
// not a whole PNG stream. A compressed entry that does not inflate, or inflates beyond a sane size,
// is left out.
std::optional<QHash<QByteArray, QString>> read(const QByteArray &png);

// The same PNG with every entry whose keyword `entries` names dropped and `entries` written right
// after the header (tEXt for Latin-1 values, iTXt for the rest), every other chunk kept byte for
// byte; nothing when the bytes are not a whole PNG stream or a keyword is not 1 to 79 Latin-1 bytes.
std::optional<QByteArray> with_entries(const QByteArray &png, const Entries &entries);

} // namespace png_text
