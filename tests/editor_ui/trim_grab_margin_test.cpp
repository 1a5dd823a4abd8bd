// A handle of the trim strip catches a press in its grab margin also where
// that margin lies outside the strip: just above, below or beside it, as
// the press reaches the window.
#include "editor_ui/editor_state.h"
#include "editor_ui/trim/trim_geometry.h"
#include "editor_ui/trim/trim_strip.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(TrimGrabMargin, PressesAroundTheStripCatchTheNearestHandle) {
    // Declared before the window, so it outlives the strip, which the window owns.
    EditorState state;
    state.setDuration(10);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // Margins of 30 leave room in the window for presses outside the strip on either side, and the
    // labels give it neighbours above and below.
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(8);
    column->addWidget(new QLabel(QStringLiteral("0:00   10:00")));
    auto* strip = new TrimStrip(state, &window);
    column->addWidget(strip);
    column->addWidget(new QLabel(QStringLiteral("below")));
    window.resize(460, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Taken from the code's own constants, so the table follows if the margin or the handle size
    // changes.
    const double m = TrimGeometry::kHitMargin;
    const double h = TrimStrip::kHandleWidth;
    const double w = strip->width();
    const double bottom = TrimStrip::kStripHeight;
    // Names the handle a row expects to move; none means that both times must stay as they were.
    enum Moved { start, end, none };
    const struct {
        const char* what;
        QPointF at;  // in the strip's coordinates
        Moved moved;
    } table[] = {
        {"above the start handle", {h / 2, -m / 2}, start},
        {"below the start handle", {h / 2, bottom + m / 2}, start},
        {"left of the start handle", {-m / 2, bottom / 2}, start},
        {"above the end handle", {w - h / 2, -m / 2}, end},
        {"below the end handle", {w - h / 2, bottom + m / 2}, end},
        {"right of the end handle", {w + m / 2, bottom / 2}, end},
        {"inside the start handle", {h / 2, bottom / 2}, start},
        {"past the margin above", {h / 2, -m - 3}, none},
        {"past the margin beside", {w + m + 3, bottom / 2}, none},
        {"above the middle", {w / 2, -m / 2}, none},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // Both handles start at the ends of the clip, so the middle of each lies half a handle
        // width from the strip's edge.
        state.setTrimStart(0);
        state.setTrimEnd(10);
        QWindow* handle = window.windowHandle();
        // The press goes to the window and not to the strip, so the point is mapped and Qt picks
        // the receiver, as with a real pointer.
        const QPoint from = strip->mapTo(&window, row.at.toPoint());
        // Drags go inwards. At 0 and 10 a handle pulled outwards would be clamped where it stands
        // and look as if it had not been caught.
        const int dx = row.moved == end ? -60 : 60;
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(dx / 2, 0));
        QTest::mouseMove(handle, from + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(dx, 0));
        // Both times are checked in each row, so a press that moves the wrong handle fails as well
        // as one that moves none.
        EXPECT_EQ(state.trimStart() > 0, row.moved == start) << state.trimStart();
        EXPECT_EQ(state.trimEnd() < 10, row.moved == end) << state.trimEnd();
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the strip lets the mouse go on release";
    }
}

}  // namespace
