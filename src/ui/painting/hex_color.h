#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Colours are stored in the settings as six hexadecimal digits ("FFD629").

// Reads a colour from text: spaces and tabs around it are ignored (line breaks
// are not), every "#" is dropped wherever it stands, and the rest must be
// exactly six characters that read as one hexadecimal number (an optional
// leading "+" included, as the standard number reading allows). Anything else
// gives no colour and the caller keeps its own default.
std::optional<QColor> colorFromHex(const QString& text);

// The colour as six upper-case hexadecimal digits, no "#". Channels are
// rounded half away from zero; a colour that cannot be expressed in sRGB is
// written as the system yellow.
QString hexString(const QColor& color);
