/*
 * Builds the addresses of a release feed and turns its JSON answers into releases and notes.
 * Addresses read from an answer pass through isAllowed() before they are used. latestRelease()
 * insists on a version and a page but treats the package as optional, whereas releaseNotes()
 * passes over entries it cannot use. Nothing here touches the network; callers hand in the bodies.
 */
#include "updates/release_feed.h"

#include "platform/network/loopback_host.h"
#include "updates/release_version.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

// Sets `error` on failure alone; the value callers give it beforehand is just a starting one.
std::optional<QJsonDocument> parsed(const QByteArray& body, UpdateError& error) {
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = UpdateError::notJson(parseError.errorString());
        return std::nullopt;
    }
    return document;
}

// An allowed address held by a JSON string; none for anything else.
std::optional<QUrl> allowedUrl(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!ReleaseFeed::isAllowed(url)) return std::nullopt;
    return url;
}

// The first match in the feed's order wins, and an asset whose name is not a string is passed
// over.
std::optional<QJsonObject> firstAssetNamed(const QJsonArray& assets, const auto& matches) {
    const auto found = std::find_if(assets.begin(), assets.end(), [&](const QJsonValue& asset) {
        const QJsonValue name = asset.toObject().value(QLatin1String("name"));
        return name.isString() && matches(name.toString());
    });
    if (found == assets.end()) return std::nullopt;
    return (*found).toObject();
}

// The package for this architecture and its signature; both or neither.
void findPackage(const QJsonValue& value, const QString& architecture, UpdateRelease& release) {
    if (!value.isArray()) return;
    const QJsonArray assets = value.toArray();
    // One entry that is not an object discards the whole list. As with the other early returns,
    // the release then stays without a package but is still reported.
    if (!std::all_of(assets.begin(), assets.end(), [](const QJsonValue& asset) { return asset.isObject(); })) return;
    const QString suffix = ReleaseFeed::packageSuffix(architecture);
    const auto package = firstAssetNamed(assets, [&](const QString& name) { return name.endsWith(suffix); });
    if (!package) return;
    // The signature must carry the package's full name: "app-linux-x86_64.tar.gz" needs
    // "app-linux-x86_64.tar.gz.sig".
    const QString signatureName = package->value(QLatin1String("name")).toString() + QStringLiteral(".sig");
    const auto signature = firstAssetNamed(assets, [&](const QString& name) { return name == signatureName; });
    if (!signature) return;
    const auto packageUrl = allowedUrl(package->value(QLatin1String("browser_download_url")));
    const auto signatureUrl = allowedUrl(signature->value(QLatin1String("browser_download_url")));
    if (!packageUrl || !signatureUrl) return;
    release.package = packageUrl;
    release.signature = signatureUrl;
}

// `path` below the base's own path.
QUrl below(const QUrl& base, const QString& path) {
    QUrl url = base;
    // Trailing slashes go because `path` starts with one: a base path of "/api/" and "/releases"
    // give "/api/releases", not "/api//releases".
    QString basePath = base.path();
    while (basePath.endsWith(u'/')) basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

}  // namespace

namespace ReleaseFeed {

bool isAllowed(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    // Plain http is accepted for a loopback host, such as a server on the same machine.
    return url.scheme() == QLatin1String("http") && LoopbackHost::names(url.host());
}

bool mayRedirect(const QUrl& from, const QUrl& to) {
    // An https address may not lead to http, not even on a loopback host that isAllowed() accepts;
    // going from http to https is fine.
    const bool downgrade = from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
    return isAllowed(to) && !downgrade;
}

std::expected<QUrl, UpdateError> base(const QString& configured) {
    const QUrl url(configured.trimmed(), QUrl::StrictMode);
    // below() replaces just the path, so a query, fragment or user name in the base would be
    // carried into the addresses built from it.
    if (!isAllowed(url) || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::unexpected(UpdateError::invalidFeed());
    return url;
}

QUrl latestUrl(const QUrl& base) { return below(base, QStringLiteral("/releases/latest")); }

QUrl listUrl(const QUrl& base) {
    QUrl url = below(base, QStringLiteral("/releases"));
    url.setQuery(QStringLiteral("per_page=30"));
    return url;
}

QString packageSuffix(const QString& architecture) {
    return QStringLiteral("-linux-%1.tar.gz").arg(architecture);
}

std::expected<UpdateRelease, UpdateError> latestRelease(const QByteArray& body, const QString& architecture) {
    UpdateError error = UpdateError::unreadable();
    const auto document = parsed(body, error);
    if (!document) return std::unexpected(error);
    if (!document->isObject()) return std::unexpected(UpdateError::unreadable());
    const QJsonObject object = document->object();
    const QJsonValue tag = object.value(QLatin1String("tag_name"));
    const auto page = allowedUrl(object.value(QLatin1String("html_url")));
    const auto version = tag.isString() ? ReleaseVersion::fromTag(tag.toString()) : std::nullopt;
    // Without a version there is nothing to compare, and without a page nowhere to send the user,
    // so either one missing fails the whole answer.
    if (!version || !page) return std::unexpected(UpdateError::unreadable());

    UpdateRelease release;
    release.version = *version;
    // Notes that are missing or not a string become an empty text, not an error.
    release.notes = object.value(QLatin1String("body")).toString();
    release.page = *page;
    findPackage(object.value(QLatin1String("assets")), architecture, release);
    return release;
}

std::expected<QList<Notes>, UpdateError> releaseNotes(const QByteArray& body) {
    UpdateError error = UpdateError::unreadable();
    const auto document = parsed(body, error);
    if (!document) return std::unexpected(error);
    // array() is empty for a document that is not an array, so the isArray() test is what tells a
    // wrong answer from a feed with no releases.
    const QJsonArray releases = document->array();
    if (!document->isArray() ||
        !std::all_of(releases.begin(), releases.end(), [](const QJsonValue& value) { return value.isObject(); }))
        return std::unexpected(UpdateError::unreadable());
    QList<Notes> result;
    for (const QJsonValue& value : releases) {
        const QJsonObject release = value.toObject();
        const QJsonValue tag = release.value(QLatin1String("tag_name"));
        const QJsonValue notes = release.value(QLatin1String("body"));
        // A release without notes, or with a tag that gives no version, is skipped and the others
        // keep the feed's order. An entry that is not an object has already failed the whole
        // answer above.
        if (!tag.isString() || !notes.isString() || notes.toString().isEmpty()) continue;
        if (const auto version = ReleaseVersion::fromTag(tag.toString())) result.append({*version, notes.toString()});
    }
    return result;
}

}  // namespace ReleaseFeed
