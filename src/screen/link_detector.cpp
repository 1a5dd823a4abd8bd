#include "screen/link_detector.h"

#include "screen/examined_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Earliest match wins; at the same place the alternatives are tried in this
// order. Only horizontal text: a link never runs over a line break.
const QRegularExpression& linkPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(
            // A scheme URL: letters, then "://", then anything up to a space.
            R"((?<![\p{L}\p{N}+.\-])(?<scheme>[a-z][a-z0-9+.\-]*://[^\s<>"]*))"
            // An e-mail address, only from the start of what could be its
            // first part: tried again at each underscore of a long word, it
            // would read to the word's end each time.
            R"(|(?<![\p{L}\p{N}._%+\-])(?<email>[\p{L}\p{N}._%+\-]+@[\p{L}\p{N}\-]+(?:\.[\p{L}\p{N}\-]+)+))"
            // A host beginning with "www.".
            R"(|(?<![\p{L}\p{N}.@/\-])(?<www>www\.[^\s<>"]+))"
            // A bare domain with a well-known suffix, and maybe a path.
            R"(|(?<![\p{L}\p{N}.@/\-])(?<bare>(?:[a-z0-9](?:[a-z0-9\-]*[a-z0-9])?\.)+)"
            R"((?:com|org|net|edu|gov|mil|int|io|dev|app|co|ai|me|info|biz|tv|xyz|site|online|tech|blog|news|shop|)"
            R"(uk|us|ca|au|de|fr|it|es|nl|be|ch|at|se|no|dk|fi|ie|pl|pt|cz|eu|jp|cn|in|br|ru|nz))"
            R"((?![\p{L}\p{N}\-])(?:[/?#:][^\s<>"]*)?))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Sentence punctuation after a link belongs to the sentence; a closing
// bracket stays when the link opened one. The brackets are counted once and
// each cut takes its own off the count.
QString trimTrailing(QString link) {
    static const QString closing = QStringLiteral(".,;:!?'\"\u2019\u201D>");
    struct Brackets {
        QChar open;
        QChar close;
        qsizetype opened = 0;
        qsizetype closed = 0;
    };
    std::array<Brackets, 3> brackets{{{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}}};
    for (const QChar c : std::as_const(link)) {
        for (Brackets& pair : brackets) {
            if (c == pair.open) ++pair.opened;
            if (c == pair.close) ++pair.closed;
        }
    }
    qsizetype end = link.size();
    while (end > 0) {
        const QChar last = link.at(end - 1);
        if (closing.contains(last)) {
            --end;
            continue;
        }
        const auto unbalanced = std::find_if(brackets.begin(), brackets.end(), [&](const Brackets& pair) {
            return last == pair.close && pair.opened < pair.closed;
        });
        if (unbalanced == brackets.end()) break;
        --unbalanced->closed;
        --end;
    }
    link.truncate(end);
    return link;
}

}  // namespace

std::optional<QUrl> LinkDetector::firstLink(const QString& text) {
    // Well-formed (ExaminedText), so the pattern engine need not check it.
    const QRegularExpressionMatch match = linkPattern().match(ExaminedText::of(text), 0, QRegularExpression::NormalMatch,
                                                              QRegularExpression::DontCheckSubjectStringMatchOption);
    if (!match.hasMatch()) return std::nullopt;
    if (match.capturedLength(u"email") > 0) return std::nullopt;
    QString link = trimTrailing(match.captured(0));
    if (match.capturedLength(u"scheme") == 0) link.prepend(QStringLiteral("http://"));
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"https") return std::nullopt;
    return url;
}
