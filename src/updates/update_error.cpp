/*
 * Turns an error's kind into the sentence shown to users, weaving the detail into some, giving it
 * alone for others and leaving it out of the rest, so whoever wants it there must read detail().
 */
#include "updates/update_error.h"

namespace {

// Words of a lower layer ("Connection refused", "illegal value"), put in
// brackets at the end of a sentence of ours.
QString inBrackets(QString words) {
    while (words.endsWith(u'.')) words.chop(1);
    // Words that are empty or full stops alone give nothing, so no empty brackets appear;
    // "refused." gives " (refused)".
    return words.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(words);
}

}  // namespace

QString UpdateError::errorDescription() const {
    switch (kind_) {
    // The network's and the parser's own words are no sentence on their own.
    case Kind::transport: return QStringLiteral("The connection to the update server failed%1.").arg(inBrackets(detail_));
    case Kind::notJson: return QStringLiteral("The update information could not be read%1.").arg(inBrackets(detail_));
    case Kind::noNetwork: return QStringLiteral("Updates cannot be checked: the network library could not be loaded.");
    // The detail is already in whole MiB, since tooLarge() shifts the byte cap right by 20:
    // 4194304 becomes 4.
    case Kind::tooLarge: return QStringLiteral("The update server's answer is larger than %1 MiB.").arg(detail_);
    case Kind::unexpectedAnswer: return QStringLiteral("The update server did not respond as expected.");
    case Kind::unreadable: return QStringLiteral("The update information could not be read.");
    case Kind::invalidFeed: return QStringLiteral("The update feed address is not valid.");
    case Kind::unverified: return QStringLiteral("The download could not be verified, so it was deleted.");
    case Kind::cancelled: return QStringLiteral("The update was cancelled.");
    case Kind::downloadFailed: return QStringLiteral("Could not download: ") + detail_;
    case Kind::downloadStatus: return QStringLiteral("The download failed (HTTP %1).").arg(detail_);
    case Kind::noPackage: return QStringLiteral("This release has no package for this computer.");
    case Kind::noKey:
        return QStringLiteral("This build cannot check downloaded updates. Get the new version from its release page.");
    case Kind::malformed:
    // Shown alone, so whoever makes these errors must pass words that can stand by themselves.
    case Kind::toolFailed: return detail_;
    }
    // With no default in the switch, a compiler can warn when a new kind has no case.
    return detail_;
}
