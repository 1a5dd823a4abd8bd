#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A release of the application from the release feed. The package and its
// signature come together or not at all: a package without a signature is
// never offered.
struct UpdateRelease {
    QString version;
    QString notes;
    QUrl page;                      // the release's web page
    std::optional<QUrl> package;    // the archive for this machine's architecture
    std::optional<QUrl> signature;  // the detached signature of that archive

    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};
