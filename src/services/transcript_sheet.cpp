/*
 * Shows a clip's file name over one status line, which is rewritten from the transcription's
 * current state at opening and at each announced change; an accepted title goes straight to the
 * caller's rename action.
 */
#include "services/transcript_sheet.h"

#include "services/transcription.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

TranscriptSheet::TranscriptSheet(const GalleryItem& item, Transcription& transcription, RenameAction onRename,
                                 QWidget* parent)
    : QDialog(parent), item_(item), transcription_(&transcription), onRename_(std::move(onRename)),
      status_(new QLabel(this)) {
    setObjectName(QStringLiteral("transcriptSheet"));
    setWindowTitle(tr("Transcript"));
    auto* title = new QLabel(QFileInfo(item.url).fileName(), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    status_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addWidget(status_);
    column->addWidget(buttons);
    connect(&transcription, &Transcription::stateChanged, this, &TranscriptSheet::showState);
    // The connection only brings later changes, so the state at opening is shown by hand.
    showState();
}

void TranscriptSheet::acceptTitle(const QString& title) {
    // Calling an empty std::function would throw, so without an action the title is dropped.
    if (onRename_) onRename_(title);
}

QString TranscriptSheet::statusText() const { return status_->text(); }

void TranscriptSheet::showState() {
    // The guarded pointer turns null when the transcription is destroyed; the last status then
    // stays.
    if (!transcription_) return;
    const Transcription::State& state = transcription_->state();
    switch (state.kind()) {
    case Transcription::State::Kind::idle: status_->setText(tr("Transcription of this clip is not available yet.")); break;
    case Transcription::State::Kind::extracting: status_->setText(tr("Reading the sound…")); break;
    case Transcription::State::Kind::uploading: status_->setText(tr("Transcribing…")); break;
    // Both carry their own text: the transcript or the failure message.
    case Transcription::State::Kind::done:
    case Transcription::State::Kind::failed: status_->setText(state.text()); break;
    }
}
