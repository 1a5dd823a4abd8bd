/*
 * Builds the screen tab's widget by filling a set of hooks with functions over the borrowed
 * models, then passing hooks and models to the ScreenScreen. Most hooks look up what they need
 * when the tab calls them, not while the tab is being made. The tab is also connected to the
 * hotkeys' refusals, so its hints are read again when those change.
 */
#include "app/screen_tab_factory.h"

#include "app/current_window_session.h"
#include "app/editor_sheet_factory.h"
#include "app/root_view_models.h"
#include "app/root_view_wiring.h"
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_holder.h"
#include "menubar/shortcuts_sheet.h"
#include "screen_ui/desktop_hygiene.h"
#include "screen_ui/region_picker.h"
#include "screen_ui/screen_screen.h"
#include "screen_ui/screen_tab_texts.h"

QWidget* makeScreenTab(const RootViewModels& m, QWidget* parent) {
    ScreenScreen::Hooks hooks;
    // Two steps: the outer call fixes the action, the inner one asks for its badge text at each
    // call, so a later refresh shows the current answer.
    const auto hint = [&hotkeys = m.hotkeys](Hotkeys::Action action) {
        return [&hotkeys, action] { return ScreenTabTexts::shortcutBadge(hotkeys, action); };
    };
    hooks.toggleHint = hint(Hotkeys::Action::toggleRecording);
    hooks.regionHint = hint(Hotkeys::Action::recordRegion);
    hooks.editor = editorSheetFactory(m.state, m.gallery);
    hooks.shortcuts = [&hotkeys = m.hotkeys, &screenshot = m.screenshot](QWidget* owner) -> QDialog* {
        return new ShortcutsSheet(hotkeys, owner, ShortcutsSheet::unavailableIn(screenshot));
    };
    hooks.picker = [&m]() -> std::unique_ptr<RegionPicking> {
        // Icon hiding and the window session are asked anew for each picker.
        return std::make_unique<RegionPicker>(m.screenCapture, m.preferences, m.hygiene.canHideIcons(),
                                              windowSession());
    };
    hooks.publish = RootViewWiring::refreshAndPublish(m.profiles, m.gallery);
    // The holder can be without a controller, so that is tested before its item.
    hooks.trayShown = [&holder = m.menuBar] { return holder.controller() && holder.controller()->item(); };
    auto* screen = new ScreenScreen({m.recorder, m.gallery, m.library, m.state, m.thumbnails, m.profiles,
                                     m.preferences, m.commands, m.hygiene, m.screenCapture},
                                    std::move(hooks), parent);
    // The keys are taken, or refused, after the window first shows.
    QObject::connect(&m.hotkeys, &Hotkeys::refusalsChanged, screen, &ScreenScreen::refreshHints);
    return screen;
}
