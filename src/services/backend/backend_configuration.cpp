/*
 * Turns a JSON settings file into a checked base address and token, and builds request addresses
 * from them. load reads the file through PrivateFile and gives its bytes to parse, which asks
 * acceptsBase about the address; the first failed check ends the work with a notConfigured error.
 * The reasons parse gives name a key but do not quote its value, so the token cannot reach a log
 * through them.
 */
#include "services/backend/backend_configuration.h"

#include "platform/files/private_file.h"
#include "platform/files/xdg_paths.h"
#include "platform/network/loopback_host.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace {

BackendError refused(const QString& reason) { return BackendError::notConfigured(reason); }

// A header value cannot hold control characters, and a token with them
// would be a mistake in the file, not a token.
bool usableToken(const QString& token) {
    // Spaces and characters beyond ASCII pass. A token ending in a line feed is refused, not
    // trimmed.
    return !token.isEmpty() && std::ranges::none_of(token, [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

}  // namespace

QString BackendConfiguration::filePath() { return XdgPaths::configHome() + QStringLiteral("/renholt/backend.json"); }

std::expected<BackendConfiguration, BackendError> BackendConfiguration::load(const QString& path) {
    auto content = PrivateFile::read(path);
    if (!content) return std::unexpected(refused(QStringLiteral("%1: %2").arg(path, content.error().errorDescription())));
    auto parsed = parse(*content);
    // parse knows no path, so load puts it in front of the reason here.
    if (!parsed) return std::unexpected(refused(QStringLiteral("%1: %2").arg(path, parsed.error().detail())));
    return parsed;
}

std::expected<BackendConfiguration, BackendError> BackendConfiguration::parse(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An array such as [] parses without an error, hence the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(refused(QStringLiteral("it is not a JSON object")));
    const QJsonObject root = document.object();
    const QJsonValue base = root.value(QStringLiteral("baseURL"));
    if (!base.isString()) return std::unexpected(refused(QStringLiteral("it has no \"baseURL\" text")));
    // Strict mode leaves a malformed address invalid instead of repairing it, and acceptsBase then
    // refuses it.
    const QUrl baseUrl(base.toString(), QUrl::StrictMode);
    if (!acceptsBase(baseUrl))
        return std::unexpected(refused(QStringLiteral("\"baseURL\" must be https, or http to this computer")));
    const QJsonValue token = root.value(QStringLiteral("token"));
    if (!token.isString() || !usableToken(token.toString()))
        return std::unexpected(refused(QStringLiteral("it has no usable \"token\" text")));
    return BackendConfiguration{baseUrl, token.toString().toUtf8()};
}

bool BackendConfiguration::acceptsBase(const QUrl& base) {
    if (!base.isValid() || base.isRelative() || base.host().isEmpty()) return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    return LoopbackHost::names(base.host());
}

QUrl BackendConfiguration::endpoint(const QString& path) const {
    QUrl url = baseUrl;
    // Trailing slashes go first, so a base path "/api/" and "v1/ai" give "/api/v1/ai", and a base
    // without a path gives "/v1/ai". `path` must come without a leading slash, or the result has
    // two.
    QString basePath = baseUrl.path();
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    url.setPath(basePath + QLatin1Char('/') + path);
    return url;
}
