#pragma once

#include "updates/update_install_state.h"
#include "updates/update_release.h"
#include "ui/sheets/sheet_frame.h"

class QLabel;
class RevealNote;
class ThinkingDots;
class UpdateCheck;
class UpdateNotesBox;

// The offer of a newer release: what it is, its notes, how far an install has
// come, and the choices to skip the version, be reminded later or install.
// Everything it shows follows the checker's install state.
class UpdateSheet : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 540;

    // The status line under the notes for a state; no text when it shows none.
    enum class Tone { quiet, accent, failure };
    struct Status {
        QString text;
        Tone tone = Tone::quiet;
        bool busy = false;  // the busy dots lead it
    };
    static Status statusFor(const UpdateInstallState& state);
    // The leading button's title for a state, and whether it can be pressed.
    static QString primaryTitleFor(const UpdateInstallState& state);
    static bool primaryEnabledFor(const UpdateInstallState& state);
    // Whether the downloaded file kept at `path` is the package of `version`.
    static bool keptFileIsFor(const QString& path, const QString& version);

    UpdateSheet(UpdateCheck& updates, const UpdateRelease& release, QWidget* parent = nullptr);

    const UpdateRelease& release() const { return release_; }
    UpdateNotesBox* notes() const { return notes_; }
    QLabel* statusLabel() const { return statusText_; }
    CapsuleButton* skipButton() const { return skip_; }
    CapsuleButton* remindButton() const { return remind_; }
    CapsuleButton* primaryButton() const { return primary_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void skip();
    void remindLater();
    void pressPrimary();
    void follow(const UpdateInstallState& state);
    void applyLook();

    UpdateCheck& updates_;
    UpdateRelease release_;
    QLabel* title_;
    QLabel* subtitle_;
    UpdateNotesBox* notes_;
    QWidget* status_;
    ThinkingDots* dots_;
    QLabel* statusText_;
    RevealNote* revealNote_;  // how showing the kept package went
    CapsuleButton* skip_;
    CapsuleButton* remind_;
    CapsuleButton* primary_;
};
