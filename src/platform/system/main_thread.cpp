/*
 * Compares the calling thread with the application object's and turns the answer into a Qt
 * assertion.
 */
#include "platform/system/main_thread.h"

#include <QCoreApplication>
#include <QThread>

bool isMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void assertMainThread([[maybe_unused]] std::source_location where) {
    Q_ASSERT_X(isMainThread(), where.function_name(), "called off the main thread");
}

// Mirrors the condition under which Qt makes Q_ASSERT_X a real check, so the two must agree.
bool mainThreadAssertionsLive() {
#if !defined(QT_NO_DEBUG) || defined(QT_FORCE_ASSERTS)
    return true;
#else
    return false;
#endif
}
