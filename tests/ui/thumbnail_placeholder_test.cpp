/*
 * Checks that a thumbnail without its picture is still visible against the sheet, in both schemes
 * and in three states: loading, failed and not yet loaded. Each row builds the matching widget,
 * paints it onto a canvas already filled with the sheet colour, and compares pixels by their
 * largest channel difference. Time is stopped first, so the busy dots hold still while they are
 * measured.
 */
#include "core/thumbnail_source.h"
#include "core/time_scale.h"
#include "ui/controls/async_thumbnail.h"
#include "ui/painting/palette.h"
#include "ui/controls/thumbnail.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

// A source whose pictures never arrive, or always fail.
class NoPictures final : public ThumbnailSource {
public:
    explicit NoPictures(bool failing) : failing_(failing) {}
    QImage thumbnail(const QString&, bool) override { return {}; }
    bool contains(const QString&) const override { return false; }
    // The only answer that differs between rows: it separates a failed picture from one still
    // awaited, as thumbnail() is empty in both.
    bool isFailed(const QString&) const override { return failing_; }

private:
    bool failing_;
};

enum class View { loading, failed, notYetLoaded };

struct PlaceholderCase {
    ColorScheme scheme;
    View view;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlaceholderCase; without it a failing row would be printed as raw bytes.
void PrintTo(const PlaceholderCase& row, std::ostream* out) {
    *out << (row.scheme == ColorScheme::dark ? "dark, " : "light, ")
         << (row.view == View::loading ? "loading" : row.view == View::failed ? "failed" : "async, not yet loaded");
}

// The widest gap on a single channel: (10, 20, 30) against (12, 50, 30) gives 30.
int largestChannelGap(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class ThumbnailPlaceholder : public ::testing::TestWithParam<PlaceholderCase> {};

// The plain area of a thumbnail without its picture stands out from the sheet
// it lies on, in either appearance.
TEST_P(ThumbnailPlaceholder, StandsOutFromTheSheet) {
    const PlaceholderCase& row = GetParam();
    const ScopedTimeScale stopped(0);
    QWidget window;
    Palette::applyColorScheme(&window, row.scheme);
    NoPictures source(row.view == View::failed);
    // Declared after the window, so it is destroyed first and detaches from its parent; the window
    // then does not delete it a second time.
    std::unique_ptr<QWidget> view;
    if (row.view == View::notYetLoaded) {
        view = std::make_unique<AsyncThumbnail>([](const QString&) { return QImage(); }, QString(), &window);
    } else {
        view = std::make_unique<Thumbnail>(GalleryItem{QStringLiteral("/nowhere/Orlune-1.heic"), {}, false, 0}, source,
                                           true, &window);
    }
    view->resize(96, 72);

    const QColor sheet = Palette::sheet().resolved(row.scheme);
    QImage canvas(view->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(sheet);
    // DrawChildren alone leaves out the window background, which would otherwise cover the sheet
    // colour filled in above and spoil the comparison.
    view->render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);

    constexpr int kVisibleGap = 12;  // of 255, on at least one channel
    EXPECT_GE(largestChannelGap(canvas.pixelColor(2, 2), sheet), kVisibleGap);
    if (row.view == View::loading) {
        // The busy dots stand out from the plain area around them.
        const QColor plain = canvas.pixelColor(2, 2);
        // Scans the 20 by 20 pixels around the middle of the 96 by 72 view, x 38 to 57 and y 26 to
        // 45, for the pixel furthest from the plain area. One clear pixel is enough.
        int brightest = 0;
        for (int y = 26; y < 46; ++y)
            for (int x = 38; x < 58; ++x) brightest = std::max(brightest, largestChannelGap(canvas.pixelColor(x, y), plain));
        EXPECT_GE(brightest, kVisibleGap);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ThumbnailPlaceholder,
                         ::testing::Values(PlaceholderCase{ColorScheme::dark, View::loading},
                                           PlaceholderCase{ColorScheme::light, View::loading},
                                           PlaceholderCase{ColorScheme::dark, View::failed},
                                           PlaceholderCase{ColorScheme::light, View::failed},
                                           PlaceholderCase{ColorScheme::dark, View::notYetLoaded},
                                           PlaceholderCase{ColorScheme::light, View::notYetLoaded}));

}  // namespace
