// Event sounds on a machine without any sound output: the application must
// not notice beyond one log line.
#include "platform/desktop/event_sounds.h"
#include "support/spin_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Linux lists each thread of the process as a folder here, so the number of folders is the number
// of threads.
int threadCount() { return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Atomic because Qt calls the message handler in whichever thread logs.
std::atomic<int> soundLogLines{0};
QtMessageHandler previousHandler = nullptr;

void countSoundLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The category may be null, so it is tested before it is compared.
    if (context.category && QByteArray(context.category) == "com.renholt.tamsel.sounds") ++soundLogLines;
    // The pointer is still null if a message arrives between installing the handler and storing
    // the one it replaced.
    if (previousHandler) previousHandler(type, context, message);
}

TEST(EventSoundsTest, WithoutASoundServerPlayingNeitherBlocksNorLeavesAThreadAndLogsOnce) {
    // No sound server, and a sound library that knows no output device.
    QTemporaryDir scratch;
    QFile emptyConfig(scratch.filePath(QStringLiteral("asound.conf")));
    ASSERT_TRUE(emptyConfig.open(QIODevice::WriteOnly));
    emptyConfig.close();
    // Both variables are set before the sounds are created, so that whatever reads them from then
    // on finds neither a device nor a server.
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(emptyConfig.fileName()));
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    // Debug lines are switched on so that the count at the end covers them too, not just warnings.
    QLoggingCategory::setFilterRules(QStringLiteral("com.renholt.tamsel.sounds.debug=true"));
    previousHandler = qInstallMessageHandler(countSoundLines);

    // Counted before the sounds exist, so a thread they start shows up as an increase.
    const int threadsBefore = threadCount();
    {
        const auto sounds = EventSounds::system();
        // A main-thread timer keeps ticking while every sound is played, twice.
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            // The gap is the time since the tick before: ticks at 10 ms and 260 ms give 250. A
            // blocked main thread delays the next tick and so widens it.
            longestGap = std::max(longestGap, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        ticker.start(5);
        // The shutter is tried with a clip path that may exist on the machine, one that does not,
        // and none at all.
        const std::vector<std::pair<EventSounds::Sound, QString>> plays{
            {EventSounds::Sound::pop, {}},
            {EventSounds::Sound::tink, {}},
            {EventSounds::Sound::glass, {}},
            {EventSounds::Sound::shutter, QStringLiteral("/usr/share/sounds/freedesktop/stereo/camera-shutter.oga")},
            {EventSounds::Sound::shutter, QStringLiteral("/nonexistent/shutter.wav")},
            {EventSounds::Sound::shutter, {}},
        };
        qint64 longestPlay = 0;
        // The second round plays everything again once the missing output has had a chance to be
        // noticed, which is where a repeated log line would appear.
        for (int round = 0; round < 2; ++round) {
            for (const auto& [sound, clip] : plays) {
                QElapsedTimer call;
                call.start();
                sounds->play(sound, clip);
                longestPlay = std::max(longestPlay, call.elapsed());
                // The timer ticks between two plays, so a stall after a play is measured.
                const int ticked = ticks;
                // Ticks are delivered only while the event loop runs, which happens here. Waiting
                // for the second one also covers a gap that begins after the call to play.
                EXPECT_TRUE(spinUntil([&] { return ticks >= ticked + 2; }));
            }
        }
        EXPECT_LT(longestPlay, 250) << "a sound held up the main thread (ms)";
        EXPECT_LT(longestGap, 400) << "the main thread's timer stalled (ms)";
    }
    // The sounds are gone by now, but their threads may take a moment to end, hence the polling.
    // Fewer threads than before is fine, since an unrelated one may have ended meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() <= threadsBefore; }, 30000))
        << threadCount() << " threads, " << threadsBefore << " before";
    EXPECT_LE(soundLogLines.load(), 1) << "the missing output is logged at most once";

    // The handler and the filter rules are global to the process, so they are put back for the
    // tests that follow.
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules({});
}

}  // namespace
