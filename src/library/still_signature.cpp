#include "library/still_signature.h"

#include <QFile>

#include <array>

namespace StillSignature {

namespace {

constexpr QByteArrayView kPng("\x89PNG\r\n\x1a\n", 8);
constexpr QByteArrayView kJpeg("\xff\xd8\xff", 3);

// Major brands of HEIF and AVIF pictures and picture sequences; a movie's
// file type box names another (qt, isom, mp42, ...).
constexpr std::array<QByteArrayView, 8> kStillBrands{"heic", "heix", "heim", "heis", "mif1", "msf1", "avif", "avis"};

bool isStillFileTypeBox(QByteArrayView head) {
    if (head.size() < kHeadSize || head.sliced(4, 4) != QByteArrayView("ftyp")) return false;
    const QByteArrayView brand = head.sliced(8, 4);
    for (const QByteArrayView still : kStillBrands)
        if (brand == still) return true;
    return false;
}

}  // namespace

bool matches(QByteArrayView head) {
    return head.startsWith(kPng) || head.startsWith(kJpeg) || isStillFileTypeBox(head);
}

bool fileMatches(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return matches(file.read(kHeadSize));
}

}  // namespace StillSignature
