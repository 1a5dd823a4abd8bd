#pragma once

#include "core/gallery_item.h"
#include "services/transcription/transcription.h"

#include "ui/sheets/sheet_frame.h"
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class BackendClient;
class CapsuleButton;
class QLabel;
class QScrollArea;

// The sheet in which a clip of the gallery becomes text. What it shows
// follows the transcription's state: what will leave the computer, the
// steps of a run, the transcript (selectable, copied whole) or why it failed.
// With the backend not set up on this computer it says so and why, before
// anything is sent, and offers no Transcribe.
// Its own state is only a name the backend suggested for the clip; a name the
// gallery would refuse is not offered, and the sheet says why. Accepting a name asks for
// the rename by `renameRequested` and leaves closing to the gallery, which
// closes the sheet on success and else calls showRenameFailure(); the offer
// stays on show meanwhile and after a refusal. Closing
// stops nothing; a suggestion that arrives after it is dropped. Main thread.
class TranscriptSheet final : public SheetFrame {
    Q_OBJECT

public:
    struct Hooks {
        // Why the gallery would refuse a rename to this title, as a sentence
        // to show; none when it would take it. Empty hook: only blank titles
        // are refused.
        std::function<std::optional<QString>(const QString& title)> refusalOf;
    };

    static constexpr int kWidth = 460;
    static constexpr int kTranscriptMaxHeight = 220;

    TranscriptSheet(const GalleryItem& item, Transcription& transcription, BackendClient& backend, Hooks hooks,
                    QWidget* parent = nullptr);

    const GalleryItem& item() const { return item_; }
    const std::optional<QString>& suggestion() const { return suggested_; }

    // Says the rename did not happen, under the transcript.
    void showRenameFailure();

    // The visible parts, named for checking what the user sees.
    QLabel* fileNameLabel() const { return fileName_; }
    QWidget* consent() const { return consent_; }
    // Shown in place of the consent while the backend is not set up.
    QWidget* notSetUp() const { return notSetUp_; }
    QLabel* notSetUpReason() const { return notSetUpReason_; }
    QLabel* busyLabel() const { return busyLabel_; }
    QLabel* transcriptLabel() const { return transcript_; }
    QScrollArea* transcriptArea() const { return scroll_; }
    QLabel* problemLabel() const { return problem_; }
    QLabel* renameQuestion() const { return renameQuestion_; }
    QLabel* renameFailureLabel() const { return renameFailure_; }
    // Why the name the backend suggested is not offered.
    QLabel* suggestionRefusedLabel() const { return suggestionRefused_; }
    CapsuleButton* suggestButton() const { return suggest_; }
    CapsuleButton* renameButton() const { return rename_; }
    QWidget* thinkingRow() const { return thinking_; }
    CapsuleButton* copyButton() const { return copy_; }
    CapsuleButton* closeButton() const { return close_; }
    CapsuleButton* transcribeButton() const { return transcribe_; }

    void done(int result) override;

Q_SIGNALS:
    void renameRequested(const QString& name);

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeContent();
    QWidget* makeFooter();
    QWidget* busyRow(QLabel* label);
    void showState(const Transcription::State& state);
    void showSuggestion();
    void fitTranscript();
    void suggestName();
    void acceptSuggestion();
    void copyTranscript();
    std::optional<QString> refusalOf(const QString& title) const;
    void applyLook();

    GalleryItem item_;
    QPointer<Transcription> transcription_;
    BackendClient& backend_;
    Hooks hooks_;
    // The transcription's state as last announced.
    Transcription::State shown_ = Transcription::State::idle();
    std::optional<QString> suggested_;
    bool suggesting_ = false;
    // A rename asked for and not yet answered.
    bool renaming_ = false;
    bool closed_ = false;
    // Why the backend cannot be used, read when the sheet opens; none when it can.
    std::optional<QString> setUpProblem_;

    QLabel* badge_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* fileName_ = nullptr;
    QWidget* consent_ = nullptr;
    QLabel* consentMain_ = nullptr;
    QLabel* consentNote_ = nullptr;
    QWidget* notSetUp_ = nullptr;
    QLabel* notSetUpMain_ = nullptr;
    QLabel* notSetUpReason_ = nullptr;
    QWidget* busy_ = nullptr;
    QLabel* busyLabel_ = nullptr;
    QWidget* result_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* transcript_ = nullptr;
    QWidget* renameRow_ = nullptr;
    QLabel* renameQuestion_ = nullptr;
    CapsuleButton* rename_ = nullptr;
    QWidget* thinking_ = nullptr;
    QLabel* thinkingLabel_ = nullptr;
    CapsuleButton* suggest_ = nullptr;
    QLabel* renameFailure_ = nullptr;
    QLabel* suggestionRefused_ = nullptr;
    QLabel* problem_ = nullptr;
    QWidget* divider_ = nullptr;
    CapsuleButton* copy_ = nullptr;
    CapsuleButton* close_ = nullptr;
    CapsuleButton* transcribe_ = nullptr;
};
