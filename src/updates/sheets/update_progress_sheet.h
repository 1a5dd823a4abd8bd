#pragma once

#include "updates/update_install_state.h"
#include "updates/update_release.h"
#include "ui/sheets/sheet_frame.h"

#include <optional>

class QLabel;
class RevealNote;
class UpdateCheck;
class UpdateProgressBar;

// How far the install of a release has come, with the actions that fit each
// stage: cancel a run, leave a ready update for the next quit or relaunch
// now, show a kept package, or close after a failure and try again. Everything
// it shows follows the checker's install state.
class UpdateProgressSheet : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 460;

    // What the stage block and the action row show for a state.
    enum class Action { cancel, later, relaunch, close, showInFolder, tryAgain };
    struct Stage {
        QString heading;
        double bar = 0;
        std::optional<Action> secondary;
        Action primary;  // the button at the trailing edge
        bool primaryLeads = false;
        bool primaryIsDefault = false;
    };
    static Stage stageFor(const UpdateInstallState& state);
    static QString titleOf(Action action);

    UpdateProgressSheet(UpdateCheck& updates, const UpdateRelease& release, QWidget* parent = nullptr);

    const UpdateRelease& release() const { return release_; }
    QLabel* heading() const { return heading_; }
    UpdateProgressBar* bar() const { return bar_; }
    QLabel* failureMessage() const { return message_; }
    CapsuleButton* secondaryButton() const { return secondary_; }
    CapsuleButton* primaryButton() const { return primary_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void follow(const UpdateInstallState& state);
    void run(Action action);
    void applyLook();

    UpdateCheck& updates_;
    UpdateRelease release_;
    QLabel* title_;
    QLabel* heading_;
    UpdateProgressBar* bar_;
    QLabel* message_;
    RevealNote* revealNote_;  // how showing the kept package went
    CapsuleButton* secondary_;
    CapsuleButton* primary_;
    std::optional<Action> secondaryAction_;
    Action primaryAction_ = Action::cancel;
};
