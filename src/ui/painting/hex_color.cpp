/*
 * Converts between hexadecimal text and QColor. Reading cleans the text, checks its length, parses
 * it as one number and splits that into three channels; writing turns the colour into RGB
 * components and each of those into a byte. Unreadable text gives nullopt, so the choice of a
 * default stays with the caller.
 */
#include "ui/painting/hex_color.h"

#include <algorithm>
#include <cmath>

namespace {

bool isTrimmedBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// The standard unsigned reading: an optional "+", then at least one digit.
std::optional<quint32> readUnsignedHex(QStringView text) {
    if (text.startsWith(QLatin1Char('+'))) text = text.mid(1);
    if (text.isEmpty()) return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        // There is no overflow check: eight digits fill the 32 bits and more would wrap. The
        // caller passes six characters at most, which keeps the value within 24 bits.
        value = value * 16 + static_cast<quint32>(digit);
    }
    return value;
}

// Clamping first keeps the result within 0 to 255, which fits two hexadecimal digits; 0.5 gives
// 127.5 and rounds to 128.
int channelByte(float component) {
    const double clamped = std::clamp(static_cast<double>(component), 0.0, 1.0);
    return static_cast<int>(std::lround(clamped * 255.0));
}

// No platform offers a named system yellow here; this is the usual one.
QColor systemYellow() { return QColor::fromRgbF(1.0f, 0.8f, 0.0f); }

}  // namespace

std::optional<QColor> colorFromHex(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedBlank(text.at(begin))) ++begin;
    while (end > begin && isTrimmedBlank(text.at(end - 1))) --end;

    QString digits = text.mid(begin, end - begin);
    digits.remove(QLatin1Char('#'));
    // A leading "+" counts as one of the six, so "+FFFFF" passes with five digits and reads as
    // 0x0FFFFF.
    if (digits.size() != 6) return std::nullopt;

    const std::optional<quint32> number = readUnsignedHex(digits);
    if (!number) return std::nullopt;
    // The first two digits are the highest byte: "FFD629" gives red 255, green 214 and blue 41.
    const int red = static_cast<int>((*number >> 16) & 0xFF);
    const int green = static_cast<int>((*number >> 8) & 0xFF);
    const int blue = static_cast<int>(*number & 0xFF);
    return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
}

QString hexString(const QColor& color) {
    const QColor rgb = color.isValid() ? color.toRgb() : systemYellow();
    float red = 0, green = 0, blue = 0;
    rgb.getRgbF(&red, &green, &blue);
    // Each channel is padded with a zero to two digits, so 5 becomes "05" and the text keeps its
    // length of six.
    return QStringLiteral("%1%2%3")
        .arg(channelByte(red), 2, 16, QLatin1Char('0'))
        .arg(channelByte(green), 2, 16, QLatin1Char('0'))
        .arg(channelByte(blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}
