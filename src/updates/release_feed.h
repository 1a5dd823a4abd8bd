#pragma once

#include "updates/update_error.h"
#include "updates/update_release.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>

// The release feed: a GitHub-style REST address of the application's public
// repository, and what is read from its two answers. Every address, the
// configured one and those the feed hands out, must be https, or http to
// this machine's loopback (a feed served for testing).
namespace ReleaseFeed {

// Whether an address may be asked or offered.
bool isAllowed(const QUrl& url);

// The configured base, checked: an allowed absolute address with no user
// name or password in it.
std::expected<QUrl, UpdateError> base(const QString& configured);
// The latest-release address and that of the first page of 30 releases.
QUrl latestUrl(const QUrl& base);
QUrl listUrl(const QUrl& base);

// The end of the name of the package built for `architecture`
// ("-linux-x86_64.tar.gz").
QString packageSuffix(const QString& architecture);

// The latest release, from the body of a 200 answer.
std::expected<UpdateRelease, UpdateError> latestRelease(const QByteArray& body, const QString& architecture);

// One release of the list that has notes.
struct Notes {
    QString version;
    QString body;

    friend bool operator==(const Notes&, const Notes&) = default;
};
// The releases with notes, in the feed's order; releases without a usable
// tag or with empty notes are left out.
std::expected<QList<Notes>, UpdateError> releaseNotes(const QByteArray& body);

}  // namespace ReleaseFeed
