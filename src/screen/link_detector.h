#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Finds the first link in a text, the way a reader would spot one: a URL with
// a scheme ("https://…"), a host starting with "www.", a bare domain ending
// in a well-known suffix ("example.org/launch"), or an e-mail address. Only
// the earliest of these counts: when it is an e-mail address or a scheme
// other than http or https, there is no link, whatever follows. Punctuation
// that ends a sentence is not part of the link. Hosts without a scheme get
// "http://". The link must parse as a URL with a host. Only the part of the
// text ExaminedText gives is looked at, in time linear in it.
namespace LinkDetector {

std::optional<QUrl> firstLink(const QString& text);

}  // namespace LinkDetector
