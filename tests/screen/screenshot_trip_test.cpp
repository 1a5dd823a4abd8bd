// A screenshot's picture leaves the main thread once and comes back once:
// what the file needs is read before the grab, the grab and the PNG share one
// turn of the writer, and the shot is handed out on the main thread.
#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "platform/screen/display_map.h"
#include "screen/screenshot.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_region_picker.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The stages of one shot in the order they ran, each with the thread it ran on.
class StageLog {
public:
    // Must be called from within the stage itself, since the thread it notes is the one that calls
    // it. The main thread is logged as "main", another one by its object name, so a thread without
    // a name would leave nothing after the "@".
    void add(const char* stage) {
        const QThread* thread = QThread::currentThread();
        const QString where = thread == QCoreApplication::instance()->thread() ? QStringLiteral("main")
                                                                                : thread->objectName();
        // Stages log from the main thread and from the writer, so the list is changed only under
        // the lock.
        const std::lock_guard lock(mutex_);
        entries_ << QStringLiteral("%1@%2").arg(QLatin1String(stage), where);
    }
    // Hands out a copy made under the lock, so the caller can compare it without holding anything;
    // a later add() does not change it.
    QStringList entries() const {
        const std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    QStringList entries_;
};

const char* nameOf(Screenshot::DeliveryStage stage) {
    switch (stage) {
    case Screenshot::DeliveryStage::planned: return "planned";
    case Screenshot::DeliveryStage::written: return "written";
    case Screenshot::DeliveryStage::finished: return "finished";
    }
    // Reached only by a value outside the three stages; in the log it shows up as "?" and fails
    // the comparison.
    return "?";
}

// Compares each entry's part after the "@" with that of the entry before. For main, writer,
// writer, main it counts 2, one trip out and one back; a list of one entry or none gives 0.
qsizetype threadChanges(const QStringList& entries) {
    qsizetype changes = 0;
    for (qsizetype i = 1; i < entries.size(); ++i) {
        if (entries[i].section('@', 1) != entries[i - 1].section('@', 1)) ++changes;
    }
    return changes;
}

TEST(ScreenshotTrip, EachShotGoesToTheWriterOnceAndBackOnce) {
    ScopedTimeScale time{0.05};
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeScreenCaptureService screen;
    FakeDesktopNotifications notifications;
    Screenshot engine{preferences, screen, notifications};
    auto ownedPicker = std::make_unique<FakeRegionPicker>();
    // Taken before the move, which leaves ownedPicker empty. The rows use it to finish the picking
    // in the user's place.
    FakeRegionPicker* picker = ownedPicker.get();
    engine.setPicker(std::move(ownedPicker));

    QImage still(DisplayMap::nativeGeometry(QGuiApplication::primaryScreen()).size(), QImage::Format_ARGB32);
    still.fill(Qt::magenta);
    const QString writer = QStringLiteral("orlune.screen.shots");
    // The grab belongs between planning and writing, on the writer's thread. The other list has no
    // grab, because that region is cut from a still that already exists.
    const QStringList grabbed{"planned@main", "grab@" + writer, "written@" + writer, "finished@main"};
    const QStringList cut{"planned@main", "written@" + writer, "finished@main"};
    const struct {
        const char* name;
        std::function<void()> take;
        QStringList expected;
    } table[] = {
        {"display", [&] { engine.take(Screenshot::Shape::display); }, grabbed},
        {"window the desktop picks",
         [&] {
             // These two settings are not put back, so the region rows after this one run with
             // them as well.
             screen.windowsListed = false;
             screen.windowsPicked = true;
             engine.take(Screenshot::Shape::window);
         },
         grabbed},
        {"region grabbed live",
         [&] {
             engine.take(Screenshot::Shape::region);
             // The empty last field means no still comes with the selection, so the engine has to
             // grab the screen. The row after this passes one, and its grab must not happen.
             picker->finish(RegionPicking::Selection{QRectF(10, 20, 30, 40), screen.monitors.front().number, {}});
         },
         grabbed},
        {"region cut from its still",
         [&] {
             engine.take(Screenshot::Shape::region);
             picker->finish(RegionPicking::Selection{QRectF(10, 20, 30, 40), screen.monitors.front().number, still});
         },
         cut},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        StageLog log;
        // Both hooks hold a reference to this pass's log, so they are cleared at the end of the
        // pass, before the log goes.
        screen.onGrab = [&log] { log.add("grab"); };
        engine.stageObserver = [&log](Screenshot::DeliveryStage stage) { log.add(nameOf(stage)); };
        const qsizetype shotsBefore = engine.shots().size();
        bool saved = false;
        const auto connection = QObject::connect(&engine, &Screenshot::saved, [&saved] { saved = true; });
        row.take();
        ASSERT_TRUE(spinUntil([&] { return saved; }));
        // The slot writes to a local of this pass, and the engine lives on into the next one, so
        // the connection must end here.
        QObject::disconnect(connection);
        EXPECT_EQ(log.entries(), row.expected);
        EXPECT_EQ(threadChanges(log.entries()), 2);
        // Each shot adds one to the list until it holds four: from 2 it goes to 3, from 4 it stays
        // at 4.
        EXPECT_EQ(engine.shots().size(), std::min<qsizetype>(shotsBefore + 1, 4));
        screen.onGrab = nullptr;
        engine.stageObserver = nullptr;
    }
}

}  // namespace
