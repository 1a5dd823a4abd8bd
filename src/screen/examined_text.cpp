/*
 * Cuts a text to its leading part and, only where that part is not well-formed, replaces its lone
 * surrogates in place.
 */
#include "screen/examined_text.h"

#include <algorithm>

namespace ExaminedText {

QString of(const QString& text, qsizetype length) {
    qsizetype cut = std::min(text.size(), std::max<qsizetype>(length, 0));
    // Never between the two halves of a pair.
    if (cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
    QString part = cut == text.size() ? text : text.first(cut);
    if (QStringView(part).isValidUtf16()) return part;
    // data() detaches the string from the caller's, so the replacements below do not reach the
    // original text.
    QChar* at = part.data();
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (at[i].isHighSurrogate() && i + 1 < part.size() && at[i + 1].isLowSurrogate()) {
            ++i;
        } else if (at[i].isSurrogate()) {
            at[i] = QChar::ReplacementCharacter;
        }
    }
    return part;
}

}  // namespace ExaminedText
