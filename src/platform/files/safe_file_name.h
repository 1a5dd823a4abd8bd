#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Checks for file names that come from outside the program (a suggested
// title, a name found in a folder): they must name one entry of a folder and
// nothing else.
namespace SafeFileName {

// True when `name` is a bare file name: not empty, not "." or "..", no "/",
// no NUL or other control characters, and at most 255 bytes once encoded.
bool isBareName(const QString& name);

// True when `name` names one entry of a folder: not empty, not "." or "..",
// no "/" or NUL, at most 255 bytes once encoded. Control characters are
// allowed: a file found on disk under such a name (a line break in a
// capture's name) is still one file, acted on by that exact name.
bool isEntryName(const QString& name);

// A name read from a folder as text, or nothing when the text would not give
// back the same bytes (a name that is not valid in the file-name encoding
// reads with a replacement character, like a real file of that spelling).
// Only a name that comes back exactly may be acted on by its text.
std::optional<QString> decode(const QByteArray& raw);

// `text` with every control character (line breaks, tabs, …) turned into a
// space, so a title that spans lines can still become one file name.
QString withoutControlCharacters(const QString& text);

}  // namespace SafeFileName
