#pragma once

#include "core/time_scale.h"
#include "settings/settings_screen.h"
#include "settings_models.h"

#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// A settings screen over the real models, in a window of its own, with the
// folders and pages it opens recorded and a tray host present or not.
class SettingsTabRig : public ::testing::Test {
protected:
    SettingsScreen& screen(SettingsTab tab, bool trayHostPresent = true) {
        screen_ = std::make_unique<SettingsScreen>(
            models_.screenModels(),
            SettingsScreen::Hooks{[this](const QUrl& url) { opened_.append(url); },
                                  [trayHostPresent] { return trayHostPresent; },
                                  [this](const QString& folder) {
                                      shownFolders_.append(folder);
                                      return desktopFileManager_ ? FileManagerReveal::showFolder(folder)
                                                                 : QtFuture::makeReadyFuture(FileManagerReveal::Shown{});
                                  }});
        screen_->resize(760, 900);
        screen_->setTab(tab);
        screen_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
        return *screen_;
    }

    template <typename T>
    T* find(const QString& name) const {
        return screen_->column()->findChild<T*>(name);
    }

    ScopedTimeScale instant_{0};
    SettingsModels models_;
    QList<QUrl> opened_;
    QStringList shownFolders_;
    // Folders go to the desktop's file manager (a test's fake one) instead
    // of being taken as shown.
    bool desktopFileManager_ = false;
    std::unique_ptr<SettingsScreen> screen_;
};
