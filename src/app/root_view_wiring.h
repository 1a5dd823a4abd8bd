#pragma once

#include "app/root_view_models.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class PinnedWindowController;
class PreviewWindowController;
class ScrollingCaptureBar;
struct WidgetCounts;

// What the root view connects when it first comes on screen: the hotkeys'
// registration, the screenshot engine's hooks and floating controllers, the
// current profile, the gallery and widget snapshot, the coordinator's
// after-capture hook and the update tasks (the shortcuts and the update tasks
// once the start-up's gate opens). It runs once per root view.
class RootViewWiring : public QObject {
    Q_OBJECT

public:
    RootViewWiring(const RootViewModels& models, QObject* parent);

    // The appearance work; only the first call does anything.
    void appear();
    bool hasAppeared() const { return appeared_; }

    PreviewWindowController* previewWindow() const;
    PinnedWindowController* pinned() const;
    ScrollingCaptureBar* scrollingBar() const;

    // Refreshes the gallery and then publishes, on a worker, the widget
    // snapshot of the profile current at that moment. Safe to call after the
    // view has gone.
    static std::function<void()> refreshAndPublish(ProfileStore& profiles, Gallery& gallery);

    // The widget snapshot's counts of the current profile; none without one.
    static std::optional<WidgetCounts> currentCounts(const ProfileStore& profiles);

Q_SIGNALS:
    // This version's release notes are due: the root view presents them.
    void whatsNewDue();

private:
    void startUpdateTasks();
    void connectScreenshot();

    RootViewModels models_;
    bool appeared_ = false;
    QPointer<PreviewWindowController> previewWindow_;
    QPointer<PinnedWindowController> pinned_;
    QPointer<ScrollingCaptureBar> scrollingBar_;
};
