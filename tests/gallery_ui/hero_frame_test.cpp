// The large preview's frame is black all round: beside a picture narrower
// than the card, and above and below one wider than it, no grey band of the
// loading placeholder is left inside the black, in either scheme.
#include "gallery_fixture.h"
#include "support/picture_checks.h"

#include "core/capture_file_naming.h"
#include "gallery_ui/hero_card.h"
#include "support/media/test_media.h"
#include "ui/painting/palette.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// A neutral shade that is not black: a band of grey. The pictures are dark
// yellow, and their edges blend yellow into black, never grey.
bool isGrey(const QColor& pixel) {
    const int high = std::max({pixel.red(), pixel.green(), pixel.blue()});
    const int low = std::min({pixel.red(), pixel.green(), pixel.blue()});
    return high > 6 && high - low < 12;
}

TEST(HeroFrame, TheFrameAroundAPictureIsBlackAllRound) {
    const ScopedTimeScale instantly(0);
    const struct {
        const char* name;
        QSize size;
    } pictures[] = {{"a small screenshot, narrower than the card", QSize(120, 110)},
                    {"a wide picture, as a movie is", QSize(640, 200)}};
    for (const auto& row : pictures) {
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            SCOPED_TRACE(testing::Message() << row.name << (scheme == ColorScheme::dark ? ", dark" : ", light"));
            GalleryFixture fixture;
            const QDir output(CaptureFileNaming::outputDirectory());
            ASSERT_TRUE(output.mkpath(QStringLiteral(".")));
            ASSERT_TRUE(TestMedia::writeJpeg(output.filePath(QStringLiteral("Orlune-1.jpg")),
                                             TestMedia::picture(row.size, Qt::darkYellow)));
            ASSERT_TRUE(fixture.refreshTo(1));
            GalleryScreen& tab = fixture.open({}, 1000);
            Palette::applyColorScheme(fixture.window.get(), scheme);
            HeroCard* hero = tab.hero();
            ASSERT_TRUE(spinUntil([&] { return hero->photoShowing() == HeroCard::PhotoShowing::picture; },
                                  std::chrono::seconds(30)));
            const QImage shown = hero->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const int media = std::min(HeroCard::kMaxMediaHeight, static_cast<int>(hero->width() / HeroCard::kAspect));
            int greys = 0;
            // Across the middle row and down the middle column of the media.
            for (int x = 16; x < shown.width() - 16; ++x) greys += isGrey(shown.pixelColor(x, media / 2)) ? 1 : 0;
            for (int y = 16; y < media - 2; ++y) greys += isGrey(shown.pixelColor(shown.width() / 2, y)) ? 1 : 0;
            EXPECT_EQ(greys, 0) << "grey pixels inside the black frame";
            EXPECT_TRUE(keepPicture(shown, QStringLiteral("hero_frame"),
                                    QStringLiteral("%1x%2 %3.png")
                                        .arg(row.size.width())
                                        .arg(row.size.height())
                                        .arg(QLatin1String(scheme == ColorScheme::dark ? "dark" : "light"))));
        }
    }
}

}  // namespace
