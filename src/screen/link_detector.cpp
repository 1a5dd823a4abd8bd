#include "screen/link_detector.h"

#include <QRegularExpression>

namespace {

// Earliest match wins; at the same place the alternatives are tried in this
// order. Only horizontal text: a link never runs over a line break.
const QRegularExpression& linkPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(
            // A scheme URL: letters, then "://", then anything up to a space.
            R"((?<![\p{L}\p{N}+.\-])(?<scheme>[a-z][a-z0-9+.\-]*://[^\s<>"]*))"
            // An e-mail address.
            R"(|(?<![\p{L}\p{N}.%+\-])(?<email>[\p{L}\p{N}._%+\-]+@[\p{L}\p{N}\-]+(?:\.[\p{L}\p{N}\-]+)+))"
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
// bracket stays when the link opened one.
QString trimTrailing(QString link) {
    static const QString closing = QStringLiteral(".,;:!?'\"\u2019\u201D>");
    while (!link.isEmpty()) {
        const QChar last = link.back();
        if (closing.contains(last)) {
            link.chop(1);
            continue;
        }
        const auto unbalanced = [&](QChar open, QChar close) {
            return last == close && link.count(open) < link.count(close);
        };
        if (unbalanced(u'(', u')') || unbalanced(u'[', u']') || unbalanced(u'{', u'}')) {
            link.chop(1);
            continue;
        }
        break;
    }
    return link;
}

}  // namespace

std::optional<QUrl> LinkDetector::firstLink(const QString& text) {
    const QRegularExpressionMatch match = linkPattern().match(text);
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
