#pragma once

#include "services/backend/backend_error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <expected>

// Where the backend is and the token that opens it, from the file
// "backend.json" ({"baseURL": "https://…", "token": "…"}) beside the
// settings file. The token is a secret, so the file is read only when it is
// the user's alone (PrivateFile), and never written. The base must be https,
// or http to this computer (127.0.0.0/8, ::1, localhost), so that the token,
// the sound and the reports never cross a network in the clear.
struct BackendConfiguration {
    QUrl baseUrl;
    QByteArray token;

    // $XDG_CONFIG_HOME/renholt/backend.json, as the environment says now.
    static QString filePath();

    // Reads and checks the file; a refusal is notConfigured, its detail
    // naming the file and the reason but no value from it.
    static std::expected<BackendConfiguration, BackendError> load(const QString& path = filePath());
    // Checks the file's content.
    static std::expected<BackendConfiguration, BackendError> parse(const QByteArray& json);
    // Whether `base` may carry the token: absolute https with a host, or http
    // to a loopback host.
    static bool acceptsBase(const QUrl& base);

    // The base with one "/" and `path` after it.
    QUrl endpoint(const QString& path) const;
};
