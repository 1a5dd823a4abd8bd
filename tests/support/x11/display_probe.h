#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QWindow>

#include <chrono>

// A check that needs a real X server of a given size, alone or with a window
// manager: one disabled test of the running test binary, run again in a child
// process on a private display of its own, which tells it which run it is
// through an environment variable.
struct DisplayProbe {
    QString test;          // "Suite.DISABLED_Name"
    QString variable;      // the variable the child reads
    QString value;         // what it reads there
    QSize size{1280, 1024};
    bool withWindowManager = false;
};

struct ProbeOutcome {
    bool passed = false;
    QByteArray output;  // the child's output, or why it could not run
};

ProbeOutcome runOnPrivateDisplay(const DisplayProbe& probe);

// In the child: whether the X server shows `window` (mapped, and framed by the
// window manager where one runs) within `bound`. A window manager maps a
// window only once it has taken it over, so this waits on the server's own
// answer rather than on the toolkit's expose event, asking again now and
// then while a window manager that is still starting has not taken it.
bool awaitMapped(const QWindow& window, std::chrono::milliseconds bound = std::chrono::seconds(30));
