// The window's backdrop shows behind the whole Settings and Screen pages and
// the gallery with captures, not only in the band above their scrolling
// content.
#include "app/root_view.h"
#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "shell_models.h"
#include "ui/painting/backdrop.h"
#include "ui/painting/backdrop_view.h"
#include "support/media/test_media.h"
#include "support/spin_until.h"

#include <QDir>

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Tab = RootView::Tab;

TEST(PageBackdrop, ThePagesLetTheBackdropShowDownToTheBottom) {
    const ScopedTimeScale instantly(0);
    ShellModels models;
    models.preferences.setHasOnboarded(true);
    models.preferences.setBackdrop(Backdrop::dusk);
    // The gallery with a capture: its list scrolls below the featured one.
    ASSERT_TRUE(QDir().mkpath(CaptureFileNaming::outputDirectory()));
    ASSERT_TRUE(TestMedia::writeJpeg(QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("Orlune-1.jpg")),
                                     TestMedia::picture(QSize(64, 48), Qt::darkYellow)));
    models.gallery.refresh();
    ASSERT_TRUE(spinUntil([&] { return models.gallery.items().size() == 1; }));
    RootView view(models.rootViewModels(), Tab::gallery);
    view.resize(1020, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* backdrop = view.findChild<BackdropView*>();
    ASSERT_NE(backdrop, nullptr);

    for (const Tab tab : {Tab::settings, Tab::screen, Tab::gallery}) {
        SCOPED_TRACE(tab == Tab::settings ? "settings" : tab == Tab::screen ? "screen" : "gallery with a capture");
        view.setTab(tab);
        QCoreApplication::processEvents();
        const QImage shown = view.grab().toImage();
        const QImage behind = backdrop->grab().toImage();
        // Down the left edge, beside the page's column, from under the
        // navigation to the bottom of the window.
        int alike = 0;
        int points = 0;
        for (int y = 120; y < view.height() - 4; y += 40) {
            const QPoint at(4, y);
            ++points;
            if (shown.pixelColor(at * shown.devicePixelRatio()) == behind.pixelColor(at * behind.devicePixelRatio()))
                ++alike;
        }
        EXPECT_EQ(alike, points) << "the backdrop is covered at " << points - alike << " of " << points << " points";
    }
}

}  // namespace
