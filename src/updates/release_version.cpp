/*
 * Compares dotted versions as lists of numbers and takes the version out of a release tag. Both
 * public comparisons run through one private one: a text is split at its dots, the parts become
 * signed 64-bit numbers, and the first difference decides. They part ways over what becomes of a
 * part that is no whole number.
 */
#include "updates/release_version.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>

namespace {

enum class Unreadable { zero, dropped };

// A part is a whole decimal number: an optional sign and at least one digit,
// within the signed 64-bit range.
std::optional<qint64> wholeNumber(QStringView part) {
    QStringView digits = part;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) digits = digits.mid(1);
    if (digits.isEmpty()) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // A minus stays on for the conversion, so that the lowest 64-bit value still reads; its digits
    // alone would overflow.
    const qint64 value = part.startsWith(u'+') ? digits.toLongLong(&ok) : part.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QList<qint64> numbers(const QString& version, Unreadable unreadable) {
    QList<qint64> result;
    // Empty parts vanish under either rule: 1..2 reads as 1, 2.
    for (const QStringView part : QStringView(version).split(u'.', Qt::SkipEmptyParts)) {
        if (const auto number = wholeNumber(part)) {
            result.append(*number);
        } else if (unreadable == Unreadable::zero) {
            result.append(0);
        }
    }
    return result;
}

bool isNewer(const QString& a, const QString& b, Unreadable unreadable) {
    const QList<qint64> left = numbers(a, unreadable);
    const QList<qint64> right = numbers(b, unreadable);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        // Numbers are compared, not text: 1.10 is newer than 1.9, since 10 > 9.
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace

namespace ReleaseVersion {

// The leading :: is needed: inside this namespace the bare name finds the two-argument functions
// and hides the private one.
bool isNewer(const QString& a, const QString& b) { return ::isNewer(a, b, Unreadable::zero); }

bool isNewer(const QString& a, const std::optional<QString>& b) {
    return b && ::isNewer(a, *b, Unreadable::dropped);
}

std::optional<QString> fromTag(const QString& tag) {
    // Anchored at both ends, so one stray character such as "/" or a space refuses the whole tag;
    // v1.4.0 gives 1.4.0.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Za-z][0-9A-Za-z.+-]{0,63}")));
    const QString version = tag.startsWith(u'v') ? tag.mid(1) : tag;
    if (!plain.match(version).hasMatch()) return std::nullopt;
    return version;
}

}  // namespace ReleaseVersion
