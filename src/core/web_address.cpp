/*
 * Trims the text and parses it strictly, then checks host and scheme; a failure of either gives
 * nullopt.
 */
#include "core/web_address.h"

std::optional<QUrl> webAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}
