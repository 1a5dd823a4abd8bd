// The start-up's gate: work waits behind a closed gate and runs, in order,
// when it opens (by itself at the limit, or after a window's first paint),
// except the work of an object that has gone; an opened gate stays open.
#include "app/startup_gate.h"

#include "support/quiet_period.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

TEST(StartupGate, WorkWaitsForTheOpeningAndRunsInOrder) {
    StartupGate gate;
    QObject context;
    QStringList ran;
    gate.whenOpen(&context, [&ran] { ran << QStringLiteral("while open"); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("while open")});

    gate.close(1h);
    EXPECT_FALSE(gate.isOpen());
    auto gone = std::make_unique<QObject>();
    gate.whenOpen(&context, [&ran] { ran << QStringLiteral("first"); });
    gate.whenOpen(gone.get(), [&ran] { ran << QStringLiteral("of an object gone"); });
    gate.whenOpen(&context, [&ran, &gate, &context] {
        ran << QStringLiteral("second");
        gate.whenOpen(&context, [&ran] { ran << QStringLiteral("queued by the second"); });
    });
    gone.reset();
    EXPECT_EQ(ran.size(), 1);

    QSignalSpy opened(&gate, &StartupGate::opened);
    gate.open();
    gate.open();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("while open"), QStringLiteral("first"), QStringLiteral("second"),
                                QStringLiteral("queued by the second")}));
    EXPECT_EQ(opened.count(), 1);

    // Opened once, it is not closed again.
    gate.close(1h);
    EXPECT_TRUE(gate.isOpen());
}

TEST(StartupGate, OpensByItselfAtItsLimit) {
    StartupGate gate;
    gate.close(50ms);
    bool ran = false;
    gate.whenOpen(&gate, [&ran] { ran = true; });
    EXPECT_FALSE(ran);
    QTRY_VERIFY_WITH_TIMEOUT(ran, 30000);
    EXPECT_TRUE(gate.isOpen());
}

TEST(StartupGate, OpensAfterTheWindowsFirstPaint) {
    // Not before the window is shown and has painted.
    StartupGate gate;
    gate.close(1h);
    class PaintedWindow : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    } window;
    window.resize(200, 100);
    window.show();
    bool paintedFirst = false;
    gate.whenOpen(&gate, [&paintedFirst, &window] { paintedFirst = window.paints > 0; });
    gate.openAfterFirstPaint(&window);
    EXPECT_FALSE(gate.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(gate.isOpen(), 30000);
    EXPECT_TRUE(paintedFirst);

    // A window never shown leaves the gate to its limit.
    StartupGate hidden;
    hidden.close(1h);
    QWidget neverShown;
    hidden.openAfterFirstPaint(&neverShown);
    EXPECT_TRUE(nothingHappensWithin(200ms, [&hidden] { return hidden.isOpen(); }));
}
