#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The one rule for the addresses of our web pages, which are settings: only
// an absolute http or https address with a host is ever handed to the
// browser. Anything else (another scheme, a path, an empty text) names no
// page, so whoever would open it does nothing.
std::optional<QUrl> webAddress(const QString& address);
