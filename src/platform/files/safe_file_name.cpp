/*
 * Judges and converts file names without touching the disk. The two name checks differ only in
 * control characters: isBareName refuses them all, isEntryName just NUL. Both measure length in
 * encoded bytes.
 */
#include "platform/files/safe_file_name.h"

#include <QFile>

#include <algorithm>

namespace SafeFileName {
namespace {

constexpr qsizetype kMaxNameBytes = 255;

bool isControl(QChar character) { return character.category() == QChar::Other_Control; }

}  // namespace

bool isBareName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
    if (name.contains(QLatin1Char('/'))) return false;
    if (std::any_of(name.cbegin(), name.cend(), isControl)) return false;
    // Counted after encoding: in UTF-8, 200 letters "é" take 400 bytes and are refused, though 200
    // characters seem short enough.
    return QFile::encodeName(name).size() <= kMaxNameBytes;
}

bool isEntryName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) return false;
    return QFile::encodeName(name).size() <= kMaxNameBytes;
}

std::optional<QString> decode(const QByteArray& raw) {
    QString name = QFile::decodeName(raw);
    // The round trip exposes bytes that decoding had to replace, since they encode back
    // differently.
    if (QFile::encodeName(name) != raw) return std::nullopt;
    return name;
}

QString withoutControlCharacters(const QString& text) {
    QString result = text;
    std::replace_if(result.begin(), result.end(), isControl, QLatin1Char(' '));
    return result;
}

}  // namespace SafeFileName
