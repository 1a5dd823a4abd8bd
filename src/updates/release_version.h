#pragma once

#include <QString>

#include <optional>

// Release versions as the feed writes them: dot-separated whole numbers.
namespace ReleaseVersion {

// Whether `a` is newer than `b`, part by part, a missing part counting as 0
// and a part that is not a whole number (letters, a sign alone, an overflow)
// counting as 0 in its place: 1.2.3-beta compares as 1.2.0.
bool isNewer(const QString& a, const QString& b);

// The same against a version that may be unknown (false then), except that
// a part that is not a whole number is left out and the rest move up:
// 1.x.5 compares as 1.5.
bool isNewer(const QString& a, const std::optional<QString>& b);

// The version a release tag names: the tag less one leading lower-case "v",
// when what remains is a plain version text (a letter or digit, then up to 63
// letters, digits, ".", "+" or "-"); none otherwise. The version becomes part
// of file names and notices, so nothing else gets through.
std::optional<QString> fromTag(const QString& tag);

}  // namespace ReleaseVersion
