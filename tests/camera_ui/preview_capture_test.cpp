#include "camera/coordinator/coordinator_fixture.h"
#include "support/spin_until.h"

#include "camera_ui/viewfinder/viewfinder.h"

#include <QImage>

namespace {

// Captures never go through the preview's scaling: a photo taken while the
// viewfinder is a small window is as large as the camera's frames.
class PreviewCaptureTest : public CoordinatorFixture {
protected:
    QString cameraDescription() const override {
        return QStringLiteral(
            "videotestsrc is-live=true pattern=ball ! capsfilter caps=\"video/x-raw,width=1280,height=720,framerate=30/1\"");
    }
};

TEST_F(PreviewCaptureTest, APhotoTakenWhileThePreviewIsSmallIsFullSize) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setFormat(PhotoFormat::png);
    state->setAspect(OrluneState::Aspect::sixteenNine);  // the camera's own shape: no crop
    Viewfinder view(&capture->frames());
    view.resize(160, 90);
    view.setMirrored(true);
    view.setZoom(2);
    for (const PreviewLook& look : {PreviewLook{}, PreviewLook{.filterID = "noir"}}) {
        view.apply(look);
        state->setFilterID(look.filterID);
        const qint64 before = view.picture().cacheKey();
        ASSERT_TRUE(waitUntil([&] { return !view.picture().isNull() && view.picture().cacheKey() != before; }));
        ASSERT_EQ(view.picture().size(), QSize(160, 90));

        coordinator->trigger();
        ASSERT_TRUE(waitForStoredCapture());
        const QImage photo(coordinator->lastAsset()->url);
        ASSERT_FALSE(photo.isNull());
        EXPECT_EQ(photo.size(), QSize(1280, 720)) << look.filterID.toStdString();
        EXPECT_EQ(view.picture().size(), QSize(160, 90));
    }
}

}  // namespace
