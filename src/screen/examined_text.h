#pragma once

#include <QString>

// The part of a text the link and date detectors look at. They match with
// their patterns' UTF-16 check turned off (that check reads the whole text
// again at each of the many places a pattern is tried), so the text they are
// given must be well-formed: a lone surrogate becomes U+FFFD, one for one, so
// every position in the part is the same position in the text. Only the
// first kLength code units are looked at: a dense terminal on an 8K screen
// holds about a quarter of that; what lies beyond is left unread.
namespace ExaminedText {

inline constexpr qsizetype kLength = 256 * 1024;

QString of(const QString& text, qsizetype length = kLength);

}  // namespace ExaminedText
