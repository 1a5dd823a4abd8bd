#pragma once

#include <QString>

namespace LoopbackHost {

// Whether a URL's host names this computer: "localhost", an IPv4 address in
// 127.0.0.0/8 or the IPv6 loopback (also as an IPv4-mapped address), as QUrl
// writes them. A name that only starts like one ("127.0.0.1.example.org") is not.
bool names(const QString& host);

}  // namespace LoopbackHost
