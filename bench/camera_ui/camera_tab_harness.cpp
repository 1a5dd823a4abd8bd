/*
 * Assembles the camera tab inside the application's own window, over a fake photos backend and
 * in-memory camera settings, and lets a benchmark drive it through the event loop. The environment
 * must be prepared before the QApplication exists, and the harness built after it. Showing the
 * window then pumps events until the viewfinder holds a picture. The remaining helpers wait while
 * events run and read a process's memory from /proc.
 */
#include "camera_tab_harness.h"

#include "camera/capture_coordinator.h"
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "camera/stream/capture_core.h"
#include "app/orlune_window.h"
#include "camera_ui/orlune_screen.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <iostream>

CameraTabHarness::CameraTabHarness() {
    backend_.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::authorized;
    CaptureCore::Dependencies dependencies;
    dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
    capture_ = std::make_unique<CaptureCore>(std::move(dependencies));
    coordinator_ = std::make_unique<CaptureCoordinator>(*capture_, state_, profiles_, library_,
                                                        CaptureCoordinator::Options{.sounds = sounds_});
    // The application's window picks its opening size from the screen; its
    // menu bar (one menu is as tall as all of them) takes its row above the tab.
    window_ = std::make_unique<OrluneWindow>();
    // The unique_ptr owns the window, so a close that also deleted it would lead to a second
    // delete.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    for (const char* title : {"Orlune", "File", "Edit", "View", "Window", "Help"})
        window_->menuBar()->addMenu(QString::fromLatin1(title));
    screen_ = new OrluneScreen(*capture_, state_, profiles_, *coordinator_, gallery_, preferences_, commands_,
                               WindowSession::x11);
    // The window takes ownership here; screen_ only borrows and dangles once window_ is reset.
    window_->setCentralWidget(screen_);
}

CameraTabHarness::~CameraTabHarness() {
    // Users go before what they use: the window's screen refers to the coordinator and capture
    // core, and the coordinator refers to the core.
    window_.reset();
    coordinator_.reset();
    capture_->stop();
    library_.waitForIdle();
}

Viewfinder* CameraTabHarness::showAndWaitForPicture() {
    window_->show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Asked for again on each pass, since it may still be null.
        Viewfinder* view = screen_->viewfinderStack()->viewfinder();
        if (view && !view->picture().isNull()) return view;
    }
    return nullptr;
}

void CameraTabHarness::hide() { window_->hide(); }

bool prepareTabEnvironment(const QTemporaryDir& home, const char* camera, const char* program) {
    qputenv("HOME", home.path().toUtf8());
    // With these unset, the XDG defaults fall under the new HOME.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) qunsetenv(variable);
    qputenv(TestCamera::kEnvironmentVariable, camera);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::cerr << program << " needs an X server: run it under xvfb-run -s \"-screen 0 1920x1080x24\"\n";
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

void runEventLoopFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

double residentMiBOf(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(file, line)) {
        // The kernel reports kB, so "VmRSS: 204800 kB" gives 200.0; an unreadable process gives 0.
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}
