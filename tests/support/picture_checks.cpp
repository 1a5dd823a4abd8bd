/*
 * Judges whether a picture shows anything by how far the levels of its colour and alpha channels
 * spread. The blank checks compare that one figure with the same limit, and a picture is written
 * to disk only after it has passed.
 */
#include "support/picture_checks.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace PictureChecks {

// Each channel is measured by itself. Two opaque pixels (10, 200, 50) and (14, 190, 50) spread by
// 4, 10, 0 and 0, so the result is 10, enough not to be blank.
int spread(const QImage& picture) {
    if (picture.isNull()) return 0;
    // One known layout of 32 bits a pixel lets the rows be read as QRgb.
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    // Starting from the opposite ends makes the first pixel set both bounds.
    std::array<int, 4> least{255, 255, 255, 255};
    std::array<int, 4> most{0, 0, 0, 0};
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const std::array<int, 4> levels{qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x])};
            for (std::size_t channel = 0; channel < levels.size(); ++channel) {
                least[channel] = std::min(least[channel], levels[channel]);
                most[channel] = std::max(most[channel], levels[channel]);
            }
        }
    }
    int widest = 0;
    for (std::size_t channel = 0; channel < least.size(); ++channel)
        widest = std::max(widest, most[channel] - least[channel]);
    return widest;
}

}  // namespace PictureChecks

// A null picture has spread 0 and so counts as blank.
bool isBlank(const QImage& picture) { return PictureChecks::spread(picture) < PictureChecks::kLeastSpread; }

::testing::AssertionResult isNotBlank(const QImage& picture) {
    if (picture.isNull()) return ::testing::AssertionFailure() << "the picture is null";
    const int spread = PictureChecks::spread(picture);
    if (spread < PictureChecks::kLeastSpread) {
        return ::testing::AssertionFailure() << "the " << picture.width() << "x" << picture.height()
                                             << " picture is blank: its levels spread over " << spread
                                             << ", fewer than " << PictureChecks::kLeastSpread;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult keepPicture(const QImage& picture, const QString& folder, const QString& name) {
    const QString directory = qEnvironmentVariable("ORLUNE_BUILD_DIR") + QStringLiteral("/pictures/") + folder;
    const QString path = directory + QLatin1Char('/') + name;
    // Checked before anything is created, so a blank picture leaves no file behind.
    if (auto shows = isNotBlank(picture); !shows) return shows << " (" << qPrintable(path) << ")";
    // `mkpath` also succeeds when the folder is there already; `save` takes the format from the
    // name's suffix.
    if (!QDir().mkpath(directory) || !picture.save(path))
        return ::testing::AssertionFailure() << "could not write " << qPrintable(path);
    return ::testing::AssertionSuccess();
}
