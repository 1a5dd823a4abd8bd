/*
 * Builds the main menu and turns each chosen item into a call on the shared camera state, the
 * coordinator, the gallery, the update check or the desktop's file manager, or into a posted
 * command. populate() runs first: it notes the window, then has the menus filled one after another
 * through add() and addSwitch(). Check marks are driven by the state's change signals, so a change
 * made elsewhere shows in the menu too. Requests to show a folder or file answer later through a
 * future, and a failure ends in a message box over the noted window.
 */
#include "app/orlune_commands.h"

#include "app/menu_actions.h"
#include "camera/capture_coordinator.h"
#include "core/app_commands.h"
#include "core/capture_file_naming.h"
#include "core/capture_mode.h"
#include "core/orlune_state.h"
#include "core/when_ready.h"
#include "library/gallery.h"
#include "platform/desktop/file_manager_reveal.h"
#include "updates/update_check.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

// Sets the two file manager hooks only. The quit hook keeps its empty default, so with these hooks
// the Quit item falls back to QApplication::quit().
OrluneCommands::Hooks OrluneCommands::systemHooks() {
    return {[](const QString& folder) { return FileManagerReveal::showFolder(folder); },
            [](const QString& file) { return FileManagerReveal::reveal(file); }};
}

// The objects passed by reference are borrowed, and the menu items reach them when they are
// triggered, so they must outlive this object. The hooks are this object's own.
OrluneCommands::OrluneCommands(OrluneState& state, CaptureCoordinator& coordinator, CaptureCore& capture, Gallery& gallery,
                               UpdateCheck& updates, AppCommands& commands, MenuActions& actions, Hooks hooks,
                               QObject* parent)
    : QObject(parent), state_(state), coordinator_(coordinator), capture_(capture), gallery_(gallery),
      updates_(updates), commands_(commands), actions_(actions), hooks_(std::move(hooks)) {}

// Lower-cases the whole text first, then raises a letter only at the start or directly after white
// space. In "SLO-MO" the hyphen clears startOfWord, so the M stays lower case and the result is
// "Slo-mo". A leading digit clears it as well: "4K" becomes "4k".
QString OrluneCommands::capitalisedWords(const QString& text) {
    QString result = text.toLower();
    bool startOfWord = true;
    for (QChar& character : result) {
        if (character.isLetter()) {
            if (startOfWord) character = character.toUpper();
            startOfWord = false;
        } else {
            startOfWord = character.isSpace();
        }
    }
    return result;
}

QString OrluneCommands::timerTitle(qint64 seconds) {
    return seconds == 0 ? QStringLiteral("Off") : QStringLiteral("%1 seconds").arg(seconds);
}

QAction* OrluneCommands::add(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                             std::function<void()> action) {
    auto* item = menu->addAction(title);
    // An empty sequence, passed as {}, leaves the item without a key.
    item->setShortcut(shortcut);
    // With this object as the context, the connection ends when it is destroyed, so an item that
    // outlives it does nothing instead of calling into freed members.
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

QAction* OrluneCommands::addSwitch(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                                   bool (OrluneState::*read)() const, void (OrluneState::*write)(bool),
                                   void (OrluneState::*changed)(bool)) {
    // The new value is the opposite of what the state holds at the click, not of the item's own
    // mark, so the state stays the one source of truth.
    QAction* item = add(menu, title, shortcut, [&state = state_, read, write] { (state.*write)(!(state.*read)()); });
    item->setCheckable(true);
    item->setChecked((state_.*read)());
    // setChecked() does not emit triggered, so a mark updated from the state cannot switch the
    // flag back and start a loop.
    connect(&state_, changed, item, &QAction::setChecked);
    return item;
}

void OrluneCommands::populate(QMenuBar* bar) {
    // Read once, here, so the bar must already sit in its window; a bar without a parent would
    // give itself as the window.
    window_ = bar->window();
    fillApplicationMenu(bar->addMenu(tr("&Orlune")));
    fillCaptureMenu(bar->addMenu(tr("&Capture")));
    fillViewMenu(bar->addMenu(tr("&View")));
    fillPhotosMenu(bar->addMenu(tr("&Photos")));
    fillHelpMenu(bar->addMenu(tr("&Help")));
}

void OrluneCommands::fillApplicationMenu(QMenu* menu) {
    add(menu, QStringLiteral("Check for Updates…"), {}, [this] { updates_.checkNow(); });
    add(menu, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
        [this] { commands_.post(AppNotification::tamselOpenSettings); });
    menu->addSeparator();
    // The front window closes as its own close button closes it.
    add(menu, QStringLiteral("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
        // With no active window of this application there is nothing to close, and the item does
        // nothing.
        if (QWidget* window = QApplication::activeWindow()) window->close();
    });
    auto* quit = add(menu, QStringLiteral("Quit Orlune"), QKeySequence::Quit, [this] {
        if (hooks_.quit)
            hooks_.quit();
        else
            QApplication::quit();
    });
    quit->setMenuRole(QAction::QuitRole);
}

void OrluneCommands::fillCaptureMenu(QMenu* menu) {
    add(menu, QStringLiteral("Capture"), QKeySequence(Qt::Key_Space), [this] { coordinator_.trigger(); });
    menu->addSeparator();
    QMenu* modes = menu->addMenu(QStringLiteral("Mode"));
    for (const CaptureMode mode : kAllCaptureModes) {
        add(modes, capitalisedWords(label(mode)), {}, [this, mode] { state_.setMode(mode); });
    }
    QMenu* timer = menu->addMenu(QStringLiteral("Timer"));
    // The self-timer in force carries the check mark.
    auto* timers = new QActionGroup(timer);
    // The group is exclusive by default, so choosing the option already in force keeps its mark
    // instead of clearing it.
    for (const qint64 seconds : OrluneState::timerOptions) {
        QAction* item = add(timer, timerTitle(seconds), {}, [this, seconds] { state_.setTimerSeconds(seconds); });
        item->setCheckable(true);
        item->setChecked(state_.timerSeconds() == seconds);
        timers->addAction(item);
        connect(&state_, &OrluneState::timerSecondsChanged, item,
                [item, seconds](qint64 now) { item->setChecked(now == seconds); });
    }
    menu->addSeparator();
    auto* cancelTimer = add(menu, QStringLiteral("Cancel Timer"), QKeySequence(Qt::Key_Escape),
                            [this] { coordinator_.cancelCountdown(); });
    // Escape is the item's only while a countdown runs; otherwise the camera
    // tab uses it to close its control cluster. Qt fires neither of two
    // shortcuts of one key in a window, so the item's key is made inactive
    // (in a context no key reaches) rather than the item disabled.
    const auto ownEscape = [cancelTimer](std::optional<qint64> countdown) {
        // The optional itself is tested, not the number in it: a countdown standing at 0 still
        // keeps Escape for this item.
        cancelTimer->setShortcutContext(countdown ? Qt::WindowShortcut : Qt::WidgetShortcut);
    };
    // Applied once by hand because the signal reports later changes only; without this the item
    // would hold Escape from the start, before a countdown had run.
    ownEscape(state_.countdown());
    connect(&state_, &OrluneState::countdownChanged, cancelTimer, ownEscape);
}

void OrluneCommands::fillViewMenu(QMenu* menu) {
    addSwitch(menu, QStringLiteral("Grid"), QKeySequence(Qt::CTRL | Qt::Key_G), &OrluneState::gridEnabled,
              &OrluneState::setGridEnabled, &OrluneState::gridEnabledChanged);
    addSwitch(menu, QStringLiteral("Level"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
              &OrluneState::levelEnabled, &OrluneState::setLevelEnabled, &OrluneState::levelEnabledChanged);
    menu->addSeparator();
    addSwitch(menu, QStringLiteral("Mirror Preview"), QKeySequence(Qt::CTRL | Qt::Key_M), &OrluneState::mirrorPreview,
              &OrluneState::setMirrorPreview, &OrluneState::mirrorPreviewChanged);
    addSwitch(menu, QStringLiteral("Mirror Saved Files"), {}, &OrluneState::mirrorCaptures,
              &OrluneState::setMirrorCaptures, &OrluneState::mirrorCapturesChanged);
    menu->addSeparator();
    // Made with add(), not addSwitch(), so it flips the flag but carries no check mark.
    add(menu, QStringLiteral("Show Controls"), QKeySequence(Qt::CTRL | Qt::Key_K),
        [this] { state_.setClusterExpanded(!state_.clusterExpanded()); });
    menu->addSeparator();
    QMenu* zoom = menu->addMenu(QStringLiteral("Zoom"));
    for (const int factor : {1, 2, 3, 5, 7}) {
        // Qt's digit keys have consecutive codes, so factor 3 gives Key_0 + 3, which is Key_3, and
        // the shortcut Ctrl+3. This holds for single digits only.
        add(zoom, QStringLiteral("%1×").arg(factor), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + factor)),
            [this, factor] { state_.setZoom(static_cast<double>(factor)); });
    }
}

void OrluneCommands::fillPhotosMenu(QMenu* menu) {
    add(menu, QStringLiteral("Refresh"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { gallery_.refresh(); });
    add(menu, QStringLiteral("Show Captures Folder"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
        [this] { showCapturesFolder(); });
    menu->addSeparator();
    add(menu, QStringLiteral("Show Last Capture in Folder"), {}, [this] {
        // Looked up when the item is chosen, so it follows the latest capture; with none yet,
        // nothing happens.
        if (const auto& asset = coordinator_.lastAsset()) tellIfNotShown(hooks_.reveal(asset->url));
    });
}

void OrluneCommands::fillHelpMenu(QMenu* menu) {
    add(menu, QStringLiteral("Keyboard Shortcuts"), QKeySequence(Qt::CTRL | Qt::Key_Slash),
        [this] { commands_.post(AppNotification::tamselShowShortcuts); });
    add(menu, QStringLiteral("What’s New"), {}, [this] { commands_.post(AppNotification::tamselShowWhatsNew); });
    add(menu, QStringLiteral("Take the Tour Again"), {},
        [this] { commands_.post(AppNotification::tamselReplayOnboarding); });
    menu->addSeparator();
    add(menu, QStringLiteral("Using an iPhone as the Camera…"), {},
        [this] { commands_.post(AppNotification::tamselShowContinuityHelp); });
    add(menu, QStringLiteral("Where Captures Are Saved"), {}, [this] { showCapturesFolder(); });
    menu->addSeparator();
    add(menu, QStringLiteral("Report an Issue…"), QKeySequence(Qt::CTRL | Qt::Key_Question),
        [this] { commands_.post(AppNotification::tamselReportIssue); });
    add(menu, QStringLiteral("Documentation on GitHub…"), {}, [this] { actions_.showSourceRepository(); });
    add(menu, QStringLiteral("Release Notes…"), {}, [this] { actions_.showReleases(); });
}

void OrluneCommands::showCapturesFolder() {
    // The folder is asked for on each call rather than kept from when the menu was built.
    tellIfNotShown(hooks_.showFolder(CaptureFileNaming::outputDirectory()));
}

// Returns at once; the outcome is dealt with when the future has its result, and success shows
// nothing. The window may be gone by then: window_ is then null and the box opens without a
// parent.
void OrluneCommands::tellIfNotShown(const QFuture<FileManagerReveal::Shown>& answer) {
    whenReady(answer, this, [this](const FileManagerReveal::Shown& shown) {
        if (shown) return;
        // One message at a time: a second failure replaces the first.
        if (notShown_) notShown_->close();
        auto* box = new QMessageBox(QMessageBox::Information, tr("The folder could not be shown"),
                                    shown.error().errorDescription(), QMessageBox::Ok, window_);
        box->setObjectName(QStringLiteral("folderNotShown"));
        // The box deletes itself on closing, which also clears the guarded pointer notShown_, so
        // the next failure never touches a deleted box.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        notShown_ = box;
        // Unlike exec(), open() does not wait for the user, so the handler ends while the box is
        // still showing.
        box->open();
    });
}
