#pragma once

#include "app/menu_actions.h"
#include "app/root_view_models.h"
#include "app/startup_gate.h"
#include "core/hotkeys.h"
#include "menubar/menu_bar_holder.h"
#include "platform/desktop/activation_policy.h"
#include "screen_ui/desktop_hygiene.h"
#include "services/backend/backend_client.h"
#include "services/problem_reports/feedback_store.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "support/fakes/fake_process_runner.h"
#include "support/shell/capture_models.h"
#include "ui/controls/colour_panel.h"

#include <QList>
#include <QUrl>

// Every model and service the root view and the menus are made with: the
// shared capture models in a light desktop, and the window's own services:
// the menus, the colour panel, the system-wide shortcuts over a grabber
// without a display, feedback, and desktop commands that are only recorded.
// Web pages opened are only listed.
struct ShellModels : CaptureModels {
    ShellModels();

    RootViewModels rootViewModels();

    ActivationPolicy activation;
    MenuBarHolder menuBar{activation, preferences};
    QList<QUrl> openedPages;
    MenuActions menuActions{commands, preferences, [this](const QUrl& url) { openedPages.append(url); }};
    ColourPanel colours;
    FakeGlobalKeyGrabber keyGrabber;
    Hotkeys hotkeys{preferences, keyGrabber};
    BackendClient backend;
    FeedbackStore feedback{backend};
    FakeProcessRunner processes;
    DesktopHygiene hygiene{processes, DesktopHygiene::defaultStateFile(), ""};
    StartupGate startup;  // open: nothing waits for a first picture
};
