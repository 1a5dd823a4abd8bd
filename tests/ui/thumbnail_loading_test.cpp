// A thumbnail whose picture is still loading shows the visual kit's busy dots,
// moving, in the accent colour, over a placeholder that shows in either
// appearance.
#include "core/thumbnail_source.h"
#include "core/time_scale.h"
#include "ui/painting/palette.h"
#include "ui/controls/thumbnail.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A source whose pictures never arrive.
class NoPictures final : public ThumbnailSource {
public:
    QImage thumbnail(const QString&, bool) override { return {}; }
    bool contains(const QString&) const override { return false; }
    bool isFailed(const QString&) const override { return false; }
};

int channelGap(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class ThumbnailLoading : public ::testing::TestWithParam<ColorScheme> {};

TEST_P(ThumbnailLoading, ShowsMovingAccentDotsOverAVisiblePlaceholder) {
    const ScopedTimeScale fast(0.05);  // a busy cycle of 95 ms
    QWidget window;
    Palette::applyColorScheme(&window, GetParam());
    NoPictures source;
    auto* view = new Thumbnail(GalleryItem{QStringLiteral("/nowhere/Orlune-1.heic"), {}, false, 0}, source, true, &window);
    view->resize(96, 72);
    window.resize(96, 72);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Loading your captures"));

    const QImage first = view->grab().toImage();
    const QColor sheet = Palette::sheet().resolved(GetParam());
    EXPECT_GE(channelGap(first.pixelColor(2, 2), sheet), 12) << "the placeholder shows on the sheet";
    // The dots are the accent colour laid over the placeholder at some
    // opacity: the most visible dot pixel lies between the two.
    const QColor accent = Palette::accent();
    const QColor plain = first.pixelColor(2, 2);
    QColor strongest = plain;
    for (int y = 26; y < 46; ++y)
        for (int x = 38; x < 58; ++x)
            if (channelGap(first.pixelColor(x, y), plain) > channelGap(strongest, plain)) strongest = first.pixelColor(x, y);
    ASSERT_GT(channelGap(strongest, plain), 12) << "dots are drawn";
    const double share = double(channelGap(strongest, plain)) / std::max(1, channelGap(accent, plain));
    const auto mix = [&](int over, int under) { return int(under + share * (over - under)); };
    const QColor expected(mix(accent.red(), plain.red()), mix(accent.green(), plain.green()), mix(accent.blue(), plain.blue()));
    EXPECT_LE(channelGap(strongest, expected), 24) << "dot " << strongest.name().toStdString() << ", accent "
                                                   << accent.name().toStdString() << " over " << plain.name().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->grab().toImage() != first; }, 30000)) << "the dots pulse";
}

INSTANTIATE_TEST_SUITE_P(Appearances, ThumbnailLoading, ::testing::Values(ColorScheme::light, ColorScheme::dark));

}  // namespace
