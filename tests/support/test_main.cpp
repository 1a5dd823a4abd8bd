// The one main of every test binary: an application object on the offscreen
// platform (unless the test was registered for X11) and an isolated HOME per
// test. Built twice: with ORLUNE_TEST_WIDGETS for tests from ui/ up, whose
// widgets need a QApplication; without it for the layers below, which run in
// a QGuiApplication (pictures, fonts and screens, no widgets) and so link no
// widget library.
#include "support/isolated_home.h"

#ifdef ORLUNE_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class IsolatedHomePerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { home_ = std::make_unique<IsolatedHome>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { home_.reset(); }

private:
    std::unique_ptr<IsolatedHome> home_;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ORLUNE_BUILD_DIR")) qputenv("ORLUNE_BUILD_DIR", ORLUNE_BUILD_DIR_DEFAULT);
    // GStreamer keeps its list of plugins in the cache folder, which is new
    // for every test: one list for the whole build spares each test process
    // the scan of every plugin (seconds on a busy machine) before its camera
    // or player can start. GStreamer replaces the file whole.
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY"))
        qputenv("GST_REGISTRY", qgetenv("ORLUNE_BUILD_DIR") + "/tests/gstreamer-registry.bin");
    ::testing::InitGoogleMock(&argc, argv);
    TestApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new IsolatedHomePerTest);
    return RUN_ALL_TESTS();
}
