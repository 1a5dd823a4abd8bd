#include "app/orlune_commands.h"
#include "app/text_field_shortcut_guard.h"
#include "core/app_commands.h"
#include "core/capture_file_naming.h"
#include "shell_models.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Takes a copy because remove() changes the string in place. The ampersands are Qt's mnemonic
// marks and are not part of the title a user sees.
QString plain(QString title) { return title.remove(QLatin1Char('&')); }

// The action at a path of titles such as "Capture/Mode/Time Lapse".
QAction* findAction(const QMenuBar& bar, const QString& path) {
    const QStringList titles = path.split(QLatin1Char('/'));
    QList<QAction*> actions = bar.actions();
    QAction* found = nullptr;
    for (const QString& title : titles) {
        found = nullptr;
        for (QAction* action : actions) {
            // The loop does not stop at a match, so among equal titles on one level the last one
            // is taken.
            if (plain(action->text()) == title) found = action;
        }
        if (!found) return nullptr;
        // Goes down one level for the next title. For "Capture/Mode/Time Lapse" the list is first
        // the bar, then the Capture menu, then the Mode menu, where the last title is found.
        if (found->menu()) actions = found->menu()->actions();
    }
    return found;
}

class MainMenuTest : public ::testing::Test {
protected:
    // The first function stands in for opening a folder and the second for showing a file. Both
    // only note the path and return a finished future, so no file manager starts and the lists can
    // be read right after choose().
    MainMenuTest()
        : menu_(models_.state, models_.coordinator, models_.capture, models_.gallery, models_.updates,
                models_.commands, models_.menuActions,
                {[this](const QString& folder) {
                     opened_.append(folder);
                     return QtFuture::makeReadyFuture(FileManagerReveal::Shown{});
                 },
                 [this](const QString& file) {
                     revealed_.append(file);
                     return QtFuture::makeReadyFuture(FileManagerReveal::Shown{});
                 }}) {
        menu_.populate(&bar_);
    }

    void choose(const QString& path) {
        QAction* action = findAction(bar_, path);
        // A wrong path fails the test here but returns only from this helper, so the caller's
        // later checks still run. The path is printed to tell which item was missing.
        ASSERT_NE(action, nullptr) << path.toStdString();
        action->trigger();
    }

    // `menu_` comes last because its constructor is given the models and functions that write to
    // both lists, and the constructor's body fills `bar_` through it. It is also the first to be
    // destroyed.
    ShellModels models_;
    QMenuBar bar_;
    QStringList opened_;
    QStringList revealed_;
    OrluneCommands menu_;
};

struct StateRow {
    const char* path;
    // Returns a QVariant so that one table can hold modes as text, seconds as numbers, switches as
    // booleans and zoom factors as doubles.
    std::function<QVariant(const OrluneState&)> read;
    QVariant expected;
};

TEST_F(MainMenuTest, ItemsSetTheCameraState) {
    // All rows act on the same state, one after another, so their order carries meaning. The timer
    // is set to 15 before Off is chosen, and the zoom to 7 before 2, so those later rows really
    // have something to change.
    const std::vector<StateRow> rows{
        {"Capture/Mode/Time Lapse", [](const OrluneState& s) { return toRaw(s.mode()); }, QStringLiteral("timeLapse")},
        {"Capture/Mode/Slo-mo", [](const OrluneState& s) { return toRaw(s.mode()); }, QStringLiteral("sloMo")},
        {"Capture/Mode/Cinematic", [](const OrluneState& s) { return toRaw(s.mode()); }, QStringLiteral("cinematic")},
        {"Capture/Timer/15 seconds", [](const OrluneState& s) { return s.timerSeconds(); }, qint64{15}},
        {"Capture/Timer/Off", [](const OrluneState& s) { return s.timerSeconds(); }, qint64{0}},
        {"View/Grid", [](const OrluneState& s) { return s.gridEnabled(); }, true},
        {"View/Level", [](const OrluneState& s) { return s.levelEnabled(); }, true},
        {"View/Mirror Preview", [](const OrluneState& s) { return s.mirrorPreview(); }, false},  // starts on
        {"View/Mirror Saved Files", [](const OrluneState& s) { return s.mirrorCaptures(); }, true},
        {"View/Show Controls", [](const OrluneState& s) { return s.clusterExpanded(); }, true},
        {"View/Zoom/7×", [](const OrluneState& s) { return s.zoom(); }, 7.0},
        {"View/Zoom/2×", [](const OrluneState& s) { return s.zoom(); }, 2.0},
    };
    for (const StateRow& row : rows) {
        // The titles contain characters outside ASCII, such as the × of the zoom items, so they
        // are decoded as UTF-8.
        choose(QString::fromUtf8(row.path));
        EXPECT_EQ(row.read(models_.state), row.expected) << row.path;
    }
}

TEST_F(MainMenuTest, SwitchItemsFlipBackAndForth) {
    choose(QStringLiteral("View/Grid"));
    choose(QStringLiteral("View/Grid"));
    EXPECT_FALSE(models_.state.gridEnabled());
}

// The check marks follow the state, whoever changed it.
TEST_F(MainMenuTest, GridLevelAndTheTimerCarryTheirCheckMarks) {
    const auto checked = [this](const char* path) {
        const QAction* action = findAction(bar_, QString::fromUtf8(path));
        // A missing item also reads as unchecked here. Each path used below is therefore expected
        // to be checked at some point too, which a missing item could not satisfy.
        return action && action->isCheckable() && action->isChecked();
    };
    EXPECT_FALSE(checked("View/Grid"));
    EXPECT_TRUE(checked("Capture/Timer/Off"));
    // Set directly on the state, without the menu, so the marks can only be right if the menu
    // follows the state.
    models_.state.setGridEnabled(true);
    models_.state.setTimerSeconds(10);
    EXPECT_TRUE(checked("View/Grid"));
    EXPECT_FALSE(checked("Capture/Timer/Off"));
    EXPECT_TRUE(checked("Capture/Timer/10 seconds"));
    choose(QStringLiteral("View/Level"));
    EXPECT_TRUE(checked("View/Level"));
    // Qt flips the mark of a checkable action when it is triggered, unless an exclusive group
    // holds it. The state already has 10 seconds and does not change, so the mark has to stay
    // without help from a change of state.
    choose(QStringLiteral("Capture/Timer/10 seconds"));  // chosen again: stays checked
    EXPECT_TRUE(checked("Capture/Timer/10 seconds"));
    choose(QStringLiteral("View/Grid"));
    EXPECT_FALSE(checked("View/Grid"));
    EXPECT_FALSE(models_.state.gridEnabled());
}

// Every switch of the View menu carries its check mark while it is on:
// Mirror Preview starts on and is ticked from the start.
TEST_F(MainMenuTest, EverySwitchOfTheViewMenuIsTickedWhileOn) {
    const struct {
        const char* path;
        // Pointers to member functions are stored here; std::function calls them with the state as
        // first argument, which spares a lambda in each row.
        std::function<bool(const OrluneState&)> read;
        std::function<void(OrluneState&, bool)> write;
    } table[] = {
        {"View/Grid", &OrluneState::gridEnabled, &OrluneState::setGridEnabled},
        {"View/Level", &OrluneState::levelEnabled, &OrluneState::setLevelEnabled},
        {"View/Mirror Preview", &OrluneState::mirrorPreview, &OrluneState::setMirrorPreview},
        {"View/Mirror Saved Files", &OrluneState::mirrorCaptures, &OrluneState::setMirrorCaptures},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.path);
        const QAction* action = findAction(bar_, QString::fromUtf8(row.path));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isCheckable());
        // Compared with the state and not with a fixed value, since Mirror Preview starts on while
        // others start off. Each row is checked three times: untouched, after a choice in the menu
        // and after a change made on the state alone.
        EXPECT_EQ(action->isChecked(), row.read(models_.state)) << "from the start";
        choose(QString::fromUtf8(row.path));
        EXPECT_EQ(action->isChecked(), row.read(models_.state)) << "chosen";
        row.write(models_.state, !row.read(models_.state));
        EXPECT_EQ(action->isChecked(), row.read(models_.state)) << "switched elsewhere";
    }
    // Its row switched it twice, off through the menu and on again through the state, so it ends
    // ticked as it began.
    EXPECT_TRUE(findAction(bar_, QStringLiteral("View/Mirror Preview"))->isChecked());
}

TEST_F(MainMenuTest, ItemsPostTheirCommands) {
    const std::vector<std::pair<const char*, AppNotification>> rows{
        {"Orlune/Settings…", AppNotification::tamselOpenSettings},
        {"Help/Keyboard Shortcuts", AppNotification::tamselShowShortcuts},
        {"Help/What’s New", AppNotification::tamselShowWhatsNew},
        {"Help/Take the Tour Again", AppNotification::tamselReplayOnboarding},
        {"Help/Using an iPhone as the Camera…", AppNotification::tamselShowContinuityHelp},
        {"Help/Report an Issue…", AppNotification::tamselReportIssue},
    };
    for (const auto& [path, notification] : rows) {
        // A new spy for each row starts empty, so a size of one means that this item posted its
        // command once and posted nothing else.
        QSignalSpy posted(&models_.commands, &AppCommands::posted);
        choose(QString::fromUtf8(path));
        ASSERT_EQ(posted.size(), 1) << path;
        EXPECT_EQ(posted.at(0).at(0).toString(), toRaw(notification)) << path;
    }
}

TEST_F(MainMenuTest, TheRepositoryItemsOpenItsPages) {
    // Set after the fixture has already filled the menu, so the items must work with the address
    // in force when they are chosen, not with one noted while the menu was built.
    models_.preferences.setSourceRepository(QStringLiteral("https://example.com/renholt/tamsel"));
    choose(QStringLiteral("Help/Documentation on GitHub…"));
    choose(QStringLiteral("Help/Release Notes…"));
    // One comparison covers the number of pages, their addresses and their order; the release
    // notes are the repository's address with "/releases" added.
    EXPECT_EQ(models_.openedPages, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/renholt/tamsel")),
                                                QUrl(QStringLiteral("https://example.com/renholt/tamsel/releases"))}));
}

TEST_F(MainMenuTest, TheShutterItemPressesTheCoordinatorsShutter) {
    // No camera was started, so pressing the shutter can only lead to a refusal. Its text in the
    // coordinator's feedback shows that the item reached the coordinator.
    choose(QStringLiteral("Capture/Capture"));
    ASSERT_TRUE(models_.coordinator.feedback().has_value());
    EXPECT_EQ(models_.coordinator.feedback()->text, QStringLiteral("The camera is not running."));
}

TEST_F(MainMenuTest, ShowLastCaptureDoesNothingBeforeTheFirstCapture) {
    choose(QStringLiteral("Photos/Show Last Capture in Folder"));
    EXPECT_TRUE(revealed_.isEmpty());
}

TEST_F(MainMenuTest, BothFolderItemsOpenTheCapturesFolder) {
    choose(QStringLiteral("Photos/Show Captures Folder"));
    choose(QStringLiteral("Help/Where Captures Are Saved"));
    const QString folder = CaptureFileNaming::outputDirectory();
    // One entry for each item, so neither may open the folder twice or leave it out.
    EXPECT_EQ(opened_, (QStringList{folder, folder}));
}

TEST_F(MainMenuTest, RefreshRescansTheGallery) {
    QSignalSpy refreshed(&models_.gallery, &Gallery::refreshed);
    choose(QStringLiteral("Photos/Refresh"));
    // wait() only counts signals that arrive while it is waiting, so the rescan has to finish from
    // the event loop after choose() has returned.
    EXPECT_TRUE(refreshed.wait(30000));
}

TEST_F(MainMenuTest, CheckForUpdatesIsAUserAskedCheck) {
    // A skipped version is stored first so that the check has something to forget: a check the
    // user asks for clears it, and that version can be offered again.
    models_.preferences.setSkippedVersion(QStringLiteral("2.0"));
    choose(QStringLiteral("Orlune/Check for Updates…"));
    EXPECT_TRUE(models_.updates.wasExplicitCheck());
    EXPECT_EQ(models_.preferences.skippedVersion(), QString());
}

TEST_F(MainMenuTest, KeyEquivalents) {
    const std::vector<std::pair<const char*, QKeySequence>> rows{
        {"Capture/Capture", QKeySequence(Qt::Key_Space)},
        {"Capture/Cancel Timer", QKeySequence(Qt::Key_Escape)},
        {"View/Level", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
        {"View/Zoom/5×", QKeySequence(Qt::CTRL | Qt::Key_5)},
        {"Photos/Show Captures Folder", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"Orlune/Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Orlune/Close Window", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"Help/Report an Issue…", QKeySequence(Qt::CTRL | Qt::Key_Question)},
        {"Help/Keyboard Shortcuts", QKeySequence(Qt::CTRL | Qt::Key_Slash)},
    };
    for (const auto& [path, keys] : rows) {
        QAction* action = findAction(bar_, QString::fromUtf8(path));
        // The assertion ends the test on a missing item, because the next line reads through the
        // pointer.
        ASSERT_NE(action, nullptr) << path;
        EXPECT_EQ(action->shortcut(), keys) << path;
    }
}

TEST(MenuTitles, ModeAndTimerTitles) {
    EXPECT_EQ(OrluneCommands::capitalisedWords(QStringLiteral("TIME LAPSE")), QStringLiteral("Time Lapse"));
    // Only a space begins a new word; the letter after a hyphen stays small.
    EXPECT_EQ(OrluneCommands::capitalisedWords(QStringLiteral("SLO-MO")), QStringLiteral("Slo-mo"));
    // Zero is titled as the timer being off and not as a number of seconds.
    EXPECT_EQ(OrluneCommands::timerTitle(0), QStringLiteral("Off"));
    EXPECT_EQ(OrluneCommands::timerTitle(10), QStringLiteral("10 seconds"));
}

// Bare Space and Escape belong to a text field being edited, not to the menu.
TEST(TextFieldShortcutGuardTest, BareSpaceAndEscapeStayInTheTextField) {
    TextFieldShortcutGuard guard;
    // Installed on the application, the filter sees an event before the field or the menu does,
    // which it needs to keep a key from becoming a shortcut.
    qApp->installEventFilter(&guard);
    QMainWindow window;
    auto* field = new QLineEdit;
    window.setCentralWidget(field);
    int captures = 0;
    int cancels = 0;
    auto* capture = window.menuBar()->addMenu(QStringLiteral("Capture"));
    capture->addAction(QStringLiteral("Capture"), QKeySequence(Qt::Key_Space), [&] { ++captures; });
    capture->addAction(QStringLiteral("Cancel"), QKeySequence(Qt::Key_Escape), [&] { ++cancels; });
    window.show();
    // Menu shortcuts work only in the active window. Without activation and focus both counters
    // would stay at 0 whatever the guard did, and the checks below would prove nothing.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(cancels, 0);
    // The space was typed into the field, so the key was delivered there and not merely swallowed;
    // Escape left the text as it was.
    EXPECT_EQ(field->text(), QStringLiteral(" "));

    // Elsewhere the keys work as menu shortcuts.
    auto* button = new QPushButton(QStringLiteral("elsewhere"), &window);
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden button cannot take the focus.
    button->show();
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space, Qt::NoModifier);
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    qApp->removeEventFilter(&guard);
}

}  // namespace
