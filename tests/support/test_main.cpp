// The one main of every test binary: a QApplication on the offscreen platform
// (unless the test was registered for X11) and an isolated HOME per test.
#include "support/isolated_home.h"

#include <QApplication>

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
    ::testing::InitGoogleMock(&argc, argv);
    QApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new IsolatedHomePerTest);
    return RUN_ALL_TESTS();
}
