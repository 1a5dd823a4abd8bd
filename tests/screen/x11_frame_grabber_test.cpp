// The recording grabber on the Xvfb server: what it reads, how its images are
// held and handed back, the pointer, and a window that goes.
#include "platform/x11/x11_frame_grabber.h"
#include "support/spin_until.h"
#include "support/x11/x11_input.h"
#include "support/x11/x11_scene.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>

using namespace std::chrono_literals;

namespace {

// Shared-memory segments this process made that still exist.
int ourSegments() {
    // The -1 for a table that cannot be opened keeps that case apart from a count of zero.
    QFile table(QStringLiteral("/proc/sysvipc/shm"));
    if (!table.open(QIODevice::ReadOnly)) return -1;
    int count = 0;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The table pads its columns with runs of spaces. simplified() makes each run one space,
        // so that a field's index is its column.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // key shmid perms size cpid …
        if (fields.size() > 4 && fields[4].toLongLong() == getpid()) ++count;
    }
    return count;
}

// How many pixels of the picture are not `colour`.
int pixelsOtherThan(const X11FrameGrabber::Frame& frame, QColor colour) {
    // The top byte of a 32-bit pixel is no part of the colour, so it is masked off on both sides:
    // kRed (200, 40, 40) is compared as 0xc82828.
    const uint32_t wanted = colour.rgb() & 0xffffffu;
    int count = 0;
    for (int y = 0; y < frame.size.height(); ++y) {
        // The stride counts bytes, so the row's offset is added to the byte pointer before the
        // cast to whole pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(frame.pixels.get() + std::size_t(y) * frame.stride);
        for (int x = 0; x < frame.size.width(); ++x) count += (row[x] & 0xffffffu) != wanted;
    }
    return count;
}

const QColor kRed(200, 40, 40);

}  // namespace

TEST(X11FrameGrabberTest, ReadsARectangleOfTheScreenOrAWindowFromItsCorner) {
    X11Scene scene;
    const uint32_t window = scene.addWindow({QRect(300, 200, 400, 300), kRed, QStringLiteral("Red"), std::nullopt});
    scene.sync();
    struct Case {
        const char* name;
        X11FrameGrabber::Target target;
    };
    // The region lies wholly inside the red window, 40 pixels in from its left and top edges, so
    // each of its 320 × 180 pixels must be red. The window case names the window itself and covers
    // all of it.
    const Case cases[] = {
        {"region", {std::nullopt, QRect(340, 240, 320, 180), QSize(320, 180), false}},
        {"window", {window, QRect(300, 200, 400, 300), QSize(400, 300), false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grabber = X11FrameGrabber::open(c.target, 2);
        ASSERT_TRUE(grabber.has_value()) << grabber.error().message.toStdString();
        const auto frame = (*grabber)->grab();
        ASSERT_TRUE(frame.has_value()) << frame.error().message.toStdString();
        EXPECT_EQ(frame->size, c.target.size);
        // Rows are packed at four bytes a pixel: 320 pixels make 1280 bytes, 400 make 1600.
        EXPECT_EQ(frame->stride, c.target.size.width() * 4);
        EXPECT_EQ(pixelsOtherThan(*frame, kRed), 0);
    }
}

TEST(X11FrameGrabberTest, APictureHoldsItsImageAndAGrabWaitsForAFreeOne) {
    // Segments are counted against this number, not against zero, as the process may already hold
    // some.
    const int before = ourSegments();
    {
        auto grabber = X11FrameGrabber::open({std::nullopt, QRect(0, 0, 64, 64), QSize(64, 64), false}, 2);
        ASSERT_TRUE(grabber.has_value()) << grabber.error().message.toStdString();
        X11FrameGrabber& grab = **grabber;
        // Without shared memory there are no segments to count, but the waiting and cancelling
        // below must work just the same.
        if (grab.sharesMemory()) {
            EXPECT_EQ(ourSegments(), before + 2);
        }
        auto first = grab.grab();
        auto second = grab.grab();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->pixels.get(), second->pixels.get());

        // first and second hold both images, so this grab has to wait. It runs on a thread of its
        // own because this one must stay free to hand an image back.
        auto third = std::async(std::launch::async, [&] { return grab.grab(); });
        EXPECT_EQ(third.wait_for(100ms), std::future_status::timeout);
        // The address is noted before the reset, which empties the pointer. It is compared later
        // and not read through.
        const std::uint8_t* const freed = first->pixels.get();
        first->pixels.reset();  // its image goes back to the pool
        ASSERT_EQ(third.wait_for(10s), std::future_status::ready);
        const auto taken = third.get();
        ASSERT_TRUE(taken.has_value());
        // second still holds the other image, so the one just freed is the only one the waiting
        // grab can have been given.
        EXPECT_EQ(taken->pixels.get(), freed);

        // Both images are out: a waiting grab ends when it is cancelled.
        auto waiting = std::async(std::launch::async, [&] { return grab.grab(); });
        // The cancel may come before the other thread has begun to wait. The grab must end as
        // cancelled in either order.
        grab.cancel();
        ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
        const auto cancelled = waiting.get();
        ASSERT_FALSE(cancelled.has_value());
        EXPECT_EQ(cancelled.error().kind, X11FrameGrabber::Error::Kind::cancelled);
        // The grabber goes before second and taken, which are let go at the end of this block. The
        // count after it therefore covers images that outlived their grabber.
        grabber->reset();  // the pictures still hold their images
    }
    // Every segment is gone once the last picture is: ours and the server's hold.
    EXPECT_TRUE(spinUntil([&] { return ourSegments() == before; }, 30s)) << ourSegments() << " left";
}

TEST(X11FrameGrabberTest, ThePointerIsDrawnOnlyWhenAsked) {
    X11Scene scene;
    scene.addWindow({QRect(300, 200, 400, 300), kRed, QStringLiteral("Red"), std::nullopt});
    scene.sync();
    X11Input input;
    ASSERT_TRUE(input.ok());
    // This is the middle of the grabbed square, which spans 400 to 599 across and 250 to 449 down
    // and lies inside the red window. Whatever is not red there is the pointer.
    input.moveTo(QPoint(500, 350));
    for (const bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "drawn" : "left out");
        auto grabber = X11FrameGrabber::open({std::nullopt, QRect(400, 250, 200, 200), QSize(200, 200), drawn}, 1);
        ASSERT_TRUE(grabber.has_value()) << grabber.error().message.toStdString();
        const auto frame = (*grabber)->grab();
        ASSERT_TRUE(frame.has_value()) << frame.error().message.toStdString();
        if (drawn) {
            // The pointer's shape and size are the server's, so the test asks for a good handful
            // of changed pixels, not an exact number.
            EXPECT_GT(pixelsOtherThan(*frame, kRed), 20);
        } else {
            EXPECT_EQ(pixelsOtherThan(*frame, kRed), 0);
        }
    }
}

TEST(X11FrameGrabberTest, AWindowThatGoesEndsItsGrabs) {
    auto scene = std::make_unique<X11Scene>();
    const uint32_t window = scene->addWindow({QRect(100, 100, 200, 150), kRed, QStringLiteral("Red"), std::nullopt});
    scene->sync();
    auto grabber = X11FrameGrabber::open({window, QRect(100, 100, 200, 150), QSize(200, 150), true}, 2);
    ASSERT_TRUE(grabber.has_value()) << grabber.error().message.toStdString();
    // A first grab that succeeds shows that the window could be read, so the later failure comes
    // from its going.
    ASSERT_TRUE((*grabber)->grab().has_value());
    scene.reset();  // the window goes
    const auto after = (*grabber)->grab();
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error().kind, X11FrameGrabber::Error::Kind::windowGone);
}
