#pragma once

#include "ui/sheets/sheet_frame.h"
#include <QString>

#include <functional>
#include <optional>

class CapsuleButton;
class FeedbackStore;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The problem-report form: name and e-mail (optional), what happened, and an
// image. Send, enabled once the description has a visible character, hands
// the form to the store; when the store kept it the sheet closes and only
// then announces `sent`. It never says whether a kept report reached anyone:
// the store tells of a failed delivery itself. A report the store could not
// save waits for its delivery with the sheet open; one that can be neither
// saved nor sent leaves the sheet open with its text, saying so. With the backend not set up
// on this computer the sheet says before Send that the report is kept here
// and not sent, and announces nothing. Every opening starts empty.
class FeedbackSheet : public SheetFrame {
    Q_OBJECT

public:
    struct Hooks {
        // Asks for one existing image file; nothing when cancelled. Empty: a
        // file chooser filtered to the images this system reads.
        std::function<std::optional<QString>(QWidget* parent)> chooseImage;
    };

    explicit FeedbackSheet(FeedbackStore& store, QWidget* parent = nullptr, Hooks hooks = {});

    static std::optional<QString> chooseImageFile(QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* emailField() const { return email_; }
    QPlainTextEdit* issueField() const { return issue_; }
    CapsuleButton* sendButton() const { return send_; }
    CapsuleButton* cancelButton() const { return cancel_; }
    CapsuleButton* chooseButton() const { return choose_; }
    CapsuleButton* removeButton() const { return remove_; }
    QLabel* preview() const { return preview_; }
    // The line beside Send: where the report goes.
    QLabel* note() const { return note_; }
    // Why the report could not be kept, or that it is being sent unsaved.
    QLabel* problem() const { return problem_; }
    // Whether a report sent now would leave the computer.
    bool delivers() const { return delivers_; }
    const std::optional<QString>& attachment() const { return attachment_; }
    bool canSend() const;

    void send();
    void chooseAttachment();
    void removeAttachment();

Q_SIGNALS:
    void sent();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeForm();
    QWidget* makeFooter();
    QLabel* caption(const QString& text);
    void showAttachment();
    void showProblem(const QString& text, bool failure);
    void closeAsSent();
    void applyLook();

    FeedbackStore& store_;
    Hooks hooks_;
    std::optional<QString> attachment_;
    bool delivers_ = true;
    // A report that could not be saved is on its way: Send waits.
    bool waiting_ = false;
    bool problemIsFailure_ = false;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QList<QLabel*> captions_;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QPlainTextEdit* issue_ = nullptr;
    QLabel* preview_ = nullptr;
    CapsuleButton* choose_ = nullptr;
    CapsuleButton* remove_ = nullptr;
    QWidget* divider_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* problem_ = nullptr;
    CapsuleButton* cancel_ = nullptr;
    CapsuleButton* send_ = nullptr;
};
