// Renders the navigation chrome over every backdrop, and the rest of the kit,
// into PNG files under $ORLUNE_BUILD_DIR/visual for a person to look at.
#include "app/navigation/side_nav_column.h"
#include "app/navigation/top_tab_bar.h"
#include "camera_ui/viewfinder/capture_flight.h"
#include "core/time_scale.h"
#include "support/picture_checks.h"
#include "ui/painting/backdrop_view.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/orlune_mark.h"
#include "ui/painting/palette.h"
#include "ui/controls/thinking_dots.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every navigation picture has this size, and the probed pixels below are chosen within it.
constexpr QSize kWindow(900, 620);

QString outputFolder() {
    const QString build = qEnvironmentVariable("ORLUNE_BUILD_DIR");
    const QString folder = build + QStringLiteral("/visual");
    // mkpath creates missing parents and also succeeds when the folder already exists, so each
    // saved picture can call this again.
    QDir().mkpath(folder);
    return folder;
}

// A window: the backdrop filling it, the navigation over it.
class ChromeWindow : public QWidget {
public:
    ChromeWindow(Backdrop backdrop, bool side, ColorScheme scheme, const QString& wallpaperFile) {
        Palette::applyColorScheme(this, scheme);
        resize(kWindow);
        // Created before the navigation because later siblings are stacked on top in Qt. The other
        // way round, the backdrop would cover the bar or the column.
        backdrop_ = new BackdropView(backdrop, this);
        // The file name is captured by copy, since the lookup runs later on a worker, when the
        // constructor's reference may no longer be valid. The same file is returned for both
        // colour schemes.
        backdrop_->setWallpaperLocator([wallpaperFile](ColorScheme) { return std::optional(wallpaperFile); });
        backdrop_->setGeometry(rect());
        if (side) {
            auto* column = new SideNavColumn(NavTab::gallery, this);
            column->placeIn(rect());
        } else {
            auto* bar = new TopTabBar(NavTab::gallery, this);
            bar->placeIn(rect());
        }
    }

    // Shows the window and, for the desktop picture, waits until the worker
    // has looked it up and decoded it.
    void showLoaded() {
        // The spy is attached before show() so that a picture loaded early is not missed. Other
        // backdrops have no picture to wait for and return straight away.
        QSignalSpy loaded(backdrop_, &BackdropView::wallpaperLoaded);
        show();
        if (backdrop_->choice() == Backdrop::wallpaper) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 30000));
        }
    }

    // Owned by the window as its child. Tests read it to ask whether a wallpaper was found.
    BackdropView* backdrop_;
};

class NavigationRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // A new QImage holds undefined pixels, so the gradient is painted over the whole of it. It
        // runs from blue to orange and contains no black, which lets the tests tell the picture
        // from the bare dark sheet.
        QImage picture(640, 400, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 640, 400);
        gradient.setColorAt(0, QColor(30, 120, 200));
        gradient.setColorAt(1, QColor(240, 150, 40));
        painter.fillRect(picture.rect(), gradient);
        // The painter has to let go of the image before it is saved.
        painter.end();
        wallpaper_ = folder_.filePath(QStringLiteral("wallpaper.png"));
        ASSERT_TRUE(picture.save(wallpaper_));
    }

    // Builds a fresh window, waits for its picture if it has one, grabs it and saves it under a
    // name made of the placement, backdrop and scheme. Rendering the same combination again
    // overwrites its file. The image is returned so that callers can probe single pixels.
    QImage render(Backdrop backdrop, bool side, ColorScheme scheme) {
        ChromeWindow window(backdrop, side, scheme, wallpaper_);
        window.showLoaded();
        const QImage image = window.grab().toImage();
        const QString name = QStringLiteral("nav-%1-%2-%3.png")
                                 .arg(side ? QStringLiteral("side") : QStringLiteral("top"), toRaw(backdrop), toRaw(scheme));
        EXPECT_TRUE(isNotBlank(image)) << name.toStdString();
        EXPECT_TRUE(image.save(outputFolder() + QLatin1Char('/') + name));
        return image;
    }

    // Holds for the set-up and the whole test, so a grab shows the widgets at rest instead of
    // partway through an animation.
    ScopedTimeScale stopped_{0};
    QTemporaryDir folder_;
    QString wallpaper_;
};

TEST_F(NavigationRender, EveryBackdropWithBothPlacements) {
    for (const Backdrop backdrop : kAllBackdrops)
        for (const bool side : {false, true}) {
            const QImage image = render(backdrop, side, ColorScheme::dark);
            // grab() scales with the device pixel ratio, so this size also shows that the ratio is
            // 1. The pixel positions in the tests below depend on that.
            ASSERT_EQ(image.size(), kWindow);
        }
    render(Backdrop::sunrise, false, ColorScheme::light);
    render(Backdrop::plain, true, ColorScheme::light);
}

TEST_F(NavigationRender, SunriseWashesDifferFromPlain) {
    const QImage plain = render(Backdrop::plain, false, ColorScheme::dark);
    const QImage sunrise = render(Backdrop::sunrise, false, ColorScheme::dark);
    // Plain is the bare sheet; sunrise's orange pool is centred at (0.72, 0.62).
    const QPoint orangePool(kWindow.width() * 72 / 100, kWindow.height() * 62 / 100);
    // The point works out to (648, 384), well below the top bar. Plain is black there, so the red
    // measured next comes from sunrise's wash.
    EXPECT_EQ(plain.pixelColor(orangePool), QColor(Qt::black));
    const QColor wash = sunrise.pixelColor(orangePool);
    EXPECT_GT(wash.red(), 60);
    EXPECT_GT(wash.red(), wash.blue());
    // The deep blue pool reaches up from below the bottom edge.
    const QColor blue = sunrise.pixelColor(kWindow.width() * 35 / 100, kWindow.height() - 5);
    EXPECT_GT(blue.blue(), blue.red());
    EXPECT_GT(blue.blue(), 40);
}

TEST_F(NavigationRender, WallpaperShowsTheDesktopPictureOrOnlyTheSheet) {
    const QImage withPicture = render(Backdrop::wallpaper, true, ColorScheme::dark);
    // x = 600 is far to the right of the side column, so this pixel belongs to the backdrop.
    EXPECT_NE(withPicture.pixelColor(600, 500), QColor(Qt::black));

    // The locator still returns a path, but no file was written there. wallpaperLoaded has to be
    // emitted for a failed load as well, or showLoaded() would wait its full 30 seconds and record
    // a failure.
    ChromeWindow missing(Backdrop::wallpaper, false, ColorScheme::dark, folder_.filePath(QStringLiteral("none.png")));
    missing.showLoaded();
    EXPECT_FALSE(missing.backdrop_->hasWallpaper());
    EXPECT_EQ(missing.grab().toImage().pixelColor(600, 500), QColor(Qt::black));
}

TEST(KitRender, MarkDotsButtonsAndFlight) {
    // Real time, grabbed before any animation has had a frame: the marks are
    // closed and the capture card sits in the middle, as they first appear.
    ScopedTimeScale realTime(1);
    QWidget sheet;
    Palette::applyColorScheme(&sheet, ColorScheme::dark);
    sheet.setAutoFillBackground(true);
    sheet.resize(900, 420);

    auto* mark = new OrluneMark(96, &sheet);
    mark->move(20, 20);
    mark->resize(mark->sizeHint());

    std::vector<ThinkingDots*> dots;
    for (int i = 0; i < 5; ++i) {
        auto* each = new ThinkingDots(5, 3, std::nullopt, std::nullopt, &sheet);
        // The five sets stand in one row at x = 40, 80, 120, 160 and 200, each given twice the
        // size it asks for.
        each->move(40 + i * 40, 190);
        each->resize(each->sizeHint() * 2);
        dots.push_back(each);
    }
    // The kit's capsule buttons: a sheet's pair, a disabled one, a lit
    // choice and a link.
    const struct {
        QString text;
        CapsuleButton::Style style;
        CapsuleButton::Size size;
        bool enabled;
        bool checked;
    } buttons[] = {
        {QStringLiteral("Install"), CapsuleButton::Style::accent, CapsuleButton::Size::large, true, false},
        {QStringLiteral("Later"), CapsuleButton::Style::raised, CapsuleButton::Size::medium, true, false},
        {QStringLiteral("Disabled"), CapsuleButton::Style::raised, CapsuleButton::Size::medium, false, false},
        {QStringLiteral("Vivid"), CapsuleButton::Style::choice, CapsuleButton::Size::chip, true, true},
        {QStringLiteral("Refresh"), CapsuleButton::Style::link, CapsuleButton::Size::text, true, false},
    };
    QPoint place(40, 260);
    for (const auto& each : buttons) {
        auto* button = new CapsuleButton(each.text, each.style, each.size, &sheet);
        button->setEnabled(each.enabled);
        button->setChecked(each.checked);
        button->resize(button->sizeHint());
        // The right edge is tested before the button is placed. One that would pass 330 starts a
        // new row at x = 40, 44 lower, for example at 304 after 260, and so stays left of the card
        // at 340.
        if (place.x() + button->width() > 330) place = QPoint(40, place.y() + 44);  // clear of the capture card
        button->move(place);
        place.rx() += button->width() + 12;
    }

    // No file exists at this path. The card's image is handed over directly through setPicture()
    // below.
    auto* flight = new CaptureFlight(QUrl::fromLocalFile(QStringLiteral("/nowhere/Orlune-1.heic")), false, &sheet);
    flight->setGeometry(340, 20, 520, 380);
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(80, 160, 90));
    flight->setPicture(picture);

    sheet.show();
    // The phases run 0, 0.07, 0.14, 0.21 and 0.28, so one picture shows five moments of the same
    // cycle side by side.
    for (size_t i = 0; i < dots.size(); ++i) dots[i]->setPhase(0.07 * static_cast<double>(i));
    // Confirms just before the grab that the saved picture really shows the closed mark.
    EXPECT_FALSE(mark->isOpen());
    const QImage kit = sheet.grab().toImage();
    EXPECT_TRUE(isNotBlank(kit));
    ASSERT_TRUE(kit.save(outputFolder() + QStringLiteral("/kit-dark.png")));

    // The open mark, on its own.
    ScopedTimeScale stopped(0);
    QWidget lightSheet;
    Palette::applyColorScheme(&lightSheet, ColorScheme::light);
    lightSheet.setAutoFillBackground(true);
    auto* open = new OrluneMark(96, &lightSheet);
    open->resize(open->sizeHint());
    lightSheet.resize(open->sizeHint());
    lightSheet.show();
    // With the time scale at 0, showing the mark is enough to open it fully. No events need to be
    // processed first, unlike the mark above, which was still closed at this stage.
    EXPECT_DOUBLE_EQ(open->openness(), 1);
    const QImage openMark = lightSheet.grab().toImage();
    EXPECT_TRUE(isNotBlank(openMark));
    ASSERT_TRUE(openMark.save(outputFolder() + QStringLiteral("/mark-open-light.png")));
}

}  // namespace
