// The floating capture bar's recordings in a headless Wayland desktop whose
// screen-cast backend offers screens and windows: each of the bar's three
// recording kinds asks the desktop for its own kind of source, and a
// window is recorded at the size of the window's own stream, not the
// screen's. The bar is opened by its URL command and worked with the
// virtual pointer, where sway placed it.
#include "core/app_preferences.h"
#include "screen/region_picking.h"
#include "screen/region_selection_model.h"
#include "screen/screen_recorder.h"
#include "support/screen/system_screen_recorder.h"
#include "screen_ui/capture_bar.h"
#include "support/spin_until.h"
#include "support/wayland/wayland_recording_fixture.h"
#include "ui/controls/capsule_button.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using Mode = CaptureBar::Mode;

constexpr QSize kScreen = WaylandRecordingFixture::kScreen;

// Where the bar's controls lie inside it when `chosen` is its kind: the
// same bar, laid out here in the same fonts and style as in the
// application. The kinds stand at fixed places from its left edge; Options
// and the main button, whose word changes with the kind, from its right edge.
class BarLayout {
public:
    explicit BarLayout(Mode chosen)
        : bar_({.mode = [chosen] { return chosen; }, .unavailable = {}, .session = WindowSession::wayland}, preferences_,
               recorder_) {
        // Shown (offscreen here), so that every layout inside it has placed its controls.
        bar_.show();
    }

    QPoint centreOf(Mode mode, const QRect& shown) const {
        const QWidget* button = bar_.modeButton(mode);
        return shown.topLeft() + button->mapTo(&bar_, button->rect().center());
    }
    QPoint centreOfMain(const QRect& shown) const { return fromRight(bar_.mainButton(), shown).center(); }
    QRect options(const QRect& shown) const { return fromRight(bar_.optionsButton(), shown); }
    int height() const { return bar_.sizeHint().height(); }

private:
    QRect fromRight(const QWidget* control, const QRect& shown) const {
        const QRect inBar(control->mapTo(&bar_, QPoint(0, 0)), control->size());
        return inBar.translated(shown.right() - (bar_.sizeHint().width() - 1), shown.top());
    }

    AppPreferences preferences_{[] { return ColorScheme::dark; }};
    SystemScreenRecorder systemScreen_;
    ScreenRecorder& recorder_ = systemScreen_.recorder;
    CaptureBar bar_;
};

// The content rectangle of a floating window of `pid` no taller than `tallest`, in sway's tree.
std::optional<QRect> floatingWindow(const QJsonObject& node, qint64 pid, int tallest) {
    if (node.value(QStringLiteral("pid")).toInteger() == pid &&
        node.value(QStringLiteral("type")).toString() == QLatin1String("floating_con")) {
        const QJsonObject outer = node.value(QStringLiteral("rect")).toObject();
        const QJsonObject inner = node.value(QStringLiteral("window_rect")).toObject();
        const QRect content(outer.value(QStringLiteral("x")).toInt() + inner.value(QStringLiteral("x")).toInt(),
                            outer.value(QStringLiteral("y")).toInt() + inner.value(QStringLiteral("y")).toInt(),
                            inner.value(QStringLiteral("width")).toInt(), inner.value(QStringLiteral("height")).toInt());
        if (content.height() > 0 && content.height() <= tallest) return content;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            if (auto found = floatingWindow(child.toObject(), pid, tallest)) return found;
        }
    }
    return std::nullopt;
}

class WaylandCaptureBarTest : public WaylandRecordingFixture {
protected:
    void SetUp() override {
        // Screens and windows: the frontend reads this once, as it starts.
        setControl(QStringLiteral("types"), "3");
        WaylandRecordingFixture::SetUp();
    }

    // Opens the bar by its command; where sway shows it, once it shows there.
    std::optional<QRect> openBar(const BarLayout& layout) {
        const QImage without = sway_->picture();
        if (without.isNull() || launchLater(QStringLiteral("orlune://capture-bar")) != 0) return std::nullopt;
        std::optional<QRect> bar;
        const bool listed = spinUntil(
            [&] { return (bar = floatingWindow(tree(), app_->processId(), 2 * layout.height())).has_value(); }, 30s);
        if (!listed) return std::nullopt;
        // Laid out there as here, or the places taken from here are wrong.
        EXPECT_EQ(bar->height(), layout.height());
        // Listed is not yet drawn: sway lists the window before the bar
        // shows in it (a picture taken then holds no bar, and a click sent
        // then can miss the kind it aims at). The bar counts as shown once
        // its main button shows where nothing did before and the bar has
        // stopped changing.
        const QPoint main = layout.centreOfMain(*bar);
        const bool drawn = spinUntil(
            [&] {
                const QImage shown = sway_->picture();
                return !shown.isNull() && shown.pixel(main) != without.pixel(main);
            },
            30s);
        if (!drawn || settled(*bar).isNull()) return std::nullopt;
        return bar;
    }

    // The screen once `area` has stopped changing (two pictures in a row
    // alike there); null when it never did.
    QImage settled(const QRect& area) {
        QImage last;
        QImage now;
        const bool still = spinUntil(
            [&] {
                last = std::exchange(now, sway_->picture());
                return !now.isNull() && !last.isNull() && now.copy(area) == last.copy(area);
            },
            30s);
        return still ? now : QImage();
    }

    // Opens the bar, chooses `mode` and presses its main button.
    void recordFromBar(Mode mode) {
        const std::optional<QRect> bar = openBar(layout_);
        ASSERT_TRUE(bar.has_value()) << "the capture bar never showed: " << output().toStdString();
        click(layout_.centreOf(mode, *bar));
        click(layout_.centreOfMain(*bar));
    }

    void click(QPoint point) {
        pointer_->moveTo(point, kScreen);
        pointer_->press();
        pointer_->release();
    }

    // The source types of the last SelectSources the stand-in was asked.
    uint lastTypesAsked() const {
        const QStringList selections = standInCalls().filter(QStringLiteral("SelectSources"));
        if (selections.isEmpty()) return 0;
        return selections.back().section(QStringLiteral("types="), 1).toUInt();
    }

    BarLayout layout_{Mode::recordDisplay};
};

// Off until it passes reliably in the headless sway session: it failed
// there on an idle machine too.
TEST_F(WaylandCaptureBarTest, EachRecordingKindAsksForItsOwnSourceAndAWindowKeepsItsStreamsSize) {
    constexpr uint kMonitor = 1;
    constexpr uint kWindow = 2;
    const QSize window(1280, 720);
    const QRect dragged(QPoint(600, 300), QSize(800, 500));
    const struct {
        Mode mode;
        QSize shared;  // the size of the stream the desktop shares
        uint types;    // the source types asked for
        QSize movie;
    } cases[] = {
        {Mode::recordDisplay, kScreen, kMonitor, kScreen},
        {Mode::recordWindow, window, kWindow, window},
        {Mode::recordRegion, kScreen, kMonitor, dragged.size()},
    };
    launchFirst();
    QStringList movies;
    for (const auto& each : cases) {
        SCOPED_TRACE(CaptureBar::rawValue(each.mode).toStdString());
        produce(each.shared);
        recordFromBar(each.mode);
        if (each.mode == Mode::recordRegion) {
            ASSERT_TRUE(spinUntil([&] { return showsWindow(true); }, 30s))
                << "no full-screen region picker showed: " << output().toStdString();
            pointer_->drag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width(), dragged.height()), kScreen);
            const RegionSelectionModel model(QRectF(QPointF(0, 0), QSizeF(kScreen)),
                                             RegionPicking::Confirmation::explicitVerb(QStringLiteral("Record")));
            click(model.barRects(QRectF(dragged)).start.center().toPoint());
        }
        const QString movie = recordFor(2, movies);
        ASSERT_FALSE(movie.isEmpty());
        movies.append(movie);
        EXPECT_EQ(lastTypesAsked(), each.types) << standInCalls().join(QLatin1Char('|')).toStdString();
        const auto probed = ffprobe(movie);
        ASSERT_TRUE(probed.has_value()) << "ffprobe cannot read " << movie.toStdString();
        EXPECT_EQ(probed->codec, QStringLiteral("h264"));
        EXPECT_EQ(probed->size, each.movie);
    }
}

// A Wayland client does not know where its windows are: the Options
// popover is placed against the bar's window, above the Options button its
// arrow points at, and covers none of the bar.
// Off until it passes reliably in the headless sway session: it failed
// there on an idle machine too.
TEST_F(WaylandCaptureBarTest, TheOptionsPopoverOpensAboveItsButtonAndLeavesTheBarUncovered) {
    launchFirst();
    const BarLayout layout(Mode::shotRegion);  // the bar's first kind
    const std::optional<QRect> bar = openBar(layout);
    ASSERT_TRUE(bar.has_value()) << "the capture bar never showed: " << output().toStdString();
    const QRect options = layout.options(*bar);
    // Above the Options button: a little above the bar, and higher up.
    const QPoint justAbove(options.center().x(), options.top() - 12);
    const QPoint higherUp(options.center().x(), bar->top() - 40);
    // The pointer rests on the button first, so that the pointer and the
    // button's hover look are in both pictures.
    pointer_->moveTo(options.center(), kScreen);
    const QImage before = settled(*bar);
    ASSERT_FALSE(before.isNull()) << "the bar never stopped changing";

    pointer_->press();
    pointer_->release();
    ASSERT_TRUE(spinUntil(
        [&] {
            const QImage shown = sway_->picture();
            return !shown.isNull() && shown.pixel(higherUp) != before.pixel(higherUp);
        },
        20s))
        << "no popover showed above the Options button";
    const QImage after = settled(bar->united(QRect(bar->left(), bar->top() - 200, bar->width(), 200)));
    ASSERT_FALSE(after.isNull()) << "the popover never stopped changing";
    EXPECT_NE(after.pixel(justAbove), before.pixel(justAbove)) << "the popover does not reach down to its button";
    // The bar shows as before, but for the Options button it opened from.
    // Its edge rows are left out: the bar's rim is drawn over what lies beneath.
    int largest = 0;
    QPoint where;
    for (int y = bar->top() + 8; y <= bar->bottom() - 8; ++y) {
        for (int x = bar->left(); x <= bar->right(); ++x) {
            if (options.adjusted(-4, -4, 4, 4).contains(x, y)) continue;
            const QColor was = before.pixelColor(x, y);
            const QColor is = after.pixelColor(x, y);
            const int change = std::max({std::abs(was.red() - is.red()), std::abs(was.green() - is.green()),
                                         std::abs(was.blue() - is.blue())});
            if (change > largest) {
                largest = change;
                where = QPoint(x, y);
            }
        }
    }
    // A popover over the bar's symbols or glass changes them by far more than this.
    EXPECT_LE(largest, 8) << "the bar is covered at " << where.x() << "," << where.y();
}

}  // namespace
