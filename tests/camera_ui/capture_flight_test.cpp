/*
 * Checks the card that flies from the middle of the viewfinder to the lower left after a capture.
 * The path is tested as a pure function of size and progress; the widget is then tested for
 * landing once shown and for what it paints before it moves.
 */
#include "camera_ui/viewfinder/capture_flight.h"
#include "core/time_scale.h"

#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(CaptureFlight, StartsCentredAndLandsBelowTheLowerLeft) {
    const CaptureFlight::Pose start = CaptureFlight::pose(QSizeF(800, 600), 0);
    EXPECT_EQ(start.centre, QPointF(400, 300));
    EXPECT_DOUBLE_EQ(start.scale, 1);
    EXPECT_DOUBLE_EQ(start.opacity, 1);
    EXPECT_DOUBLE_EQ(start.cornerRadius, 14);
    const CaptureFlight::Pose end = CaptureFlight::pose(QSizeF(800, 600), 1);
    // The card ends 40 below the bottom edge of the 600 high area, where it is also fully
    // transparent.
    EXPECT_EQ(end.centre, QPointF(48, 640));
    EXPECT_DOUBLE_EQ(end.scale, 0.3);
    EXPECT_DOUBLE_EQ(end.opacity, 0);
    EXPECT_DOUBLE_EQ(end.cornerRadius, 9);
}

TEST(CaptureFlight, FliesOnceWithOrWithoutAPicture) {
    // At scale 0 the flight takes no time, so show() alone starts and lands it and no event loop
    // has to run.
    ScopedTimeScale stopped(0);
    for (const bool withPicture : {false, true}) {
        CaptureFlight flight(QUrl::fromLocalFile(QStringLiteral("/nowhere/Orlune-1.mov")), true);
        if (withPicture) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::green);
            flight.setPicture(picture);
        }
        flight.resize(800, 600);
        EXPECT_FALSE(flight.isLanded());
        flight.show();
        EXPECT_TRUE(flight.isLanded());
        EXPECT_DOUBLE_EQ(flight.progress(), 1);
        EXPECT_TRUE(flight.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST(CaptureFlight, DrawsTheCardInTheMiddleBeforeItFlies) {
    CaptureFlight flight(QUrl::fromLocalFile(QStringLiteral("/nowhere/Orlune-1.heic")), false);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    flight.setPicture(picture);
    flight.resize(800, 600);
    QImage canvas(800, 600, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // The flight is rendered without being shown, so it still stands at its starting pose, centred
    // at (400, 300). The canvas starts transparent, so an alpha of 0 at x = 276 means that nothing
    // was painted there.
    flight.render(&canvas);
    EXPECT_EQ(canvas.pixelColor(400, 300), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(400 - 84 - 40, 300).alpha(), 0);  // beyond the card and its shadow
}

}  // namespace
