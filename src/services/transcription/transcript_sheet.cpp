/*
 * Builds the sheet's parts once, in the constructor, and from then on only shows, hides and
 * refills them. Transcribe starts a run on the transcription, whose announcements come back to
 * showState(); it keeps a copy of the state in shown_ and ends in showSuggestion(). The name
 * suggestion is a second flow, held in suggested_, suggesting_ and renaming_: suggestName() asks
 * the backend, acceptSuggestion() passes the name on and waits for showRenameFailure() or for the
 * sheet to close. Construction order matters: the set-up problem is read before the content that
 * prints it, and the parts exist before they are styled and shown.
 */
#include "services/transcription/transcript_sheet.h"

#include "ui/sheets/sheet_badge.h"

#include "core/when_ready.h"
#include "services/backend/backend_client.h"
#include "services/transcription/middle_elided_label.h"
#include "ui/sheets/sheet_look.h"
#include "services/transcription/transcription.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/palette.h"
#include "ui/controls/thinking_dots.h"

#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Kind = Transcription::State::Kind;

constexpr int kPadding = 20;
constexpr int kTranscriptInset = 11;
constexpr int kBadgeSide = 34;
constexpr int kBadgeGlyph = 15;

// Plain text, because transcripts, suggested names and error messages come from elsewhere: a "<b>"
// in them is shown as written instead of being taken as markup.
QLabel* wrappingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The item is copied and the transcription is held by a guarded pointer, but the backend is a
// plain reference and must outlive the sheet.
TranscriptSheet::TranscriptSheet(const GalleryItem& item, Transcription& transcription, BackendClient& backend,
                                 Hooks hooks, QWidget* parent)
    : SheetFrame(parent), item_(item), transcription_(&transcription), backend_(backend), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("transcriptSheet"));
    setWindowTitle(tr("Transcript"));
    // Read once, before makeContent() puts the reason into its label. While it is set, an idle
    // sheet shows that reason and hides Transcribe.
    if (auto ready = backend_.setUp(); !ready) setUpProblem_ = ready.error().detail();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    // The sheet is exactly as tall as its parts at its width: a taller window
    // would only spread them apart.
    column->setSizeConstraint(QLayout::SetFixedSize);
    divider_ = SheetLook::makeDivider(this);
    // A braced list is evaluated from left to right, so the header, the content and the footer are
    // made in the order they are stacked.
    for (QWidget* part : {makeHeader(), makeContent(), divider_, makeFooter()}) {
        // 460 − 2 × 20 = 420, the same width fitTranscript() measures the transcript at.
        part->setFixedWidth(kWidth - 2 * kPadding);
        column->addWidget(part);
    }

    connect(&transcription, &Transcription::stateChanged, this, &TranscriptSheet::showState);
    // Styled before the first showState(), which may measure a finished transcript and needs its
    // font in place.
    applyLook();
    // The connection only carries later announcements; a sheet opened on a finished or running
    // transcription needs this first call.
    showState(transcription.state());
}

QWidget* TranscriptSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(11);
    badge_ = new QLabel(header);
    badge_->setFixedSize(kBadgeSide, kBadgeSide);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(tr("What was said"), header);
    fileName_ = new MiddleElidedLabel(QFileInfo(item_.url).fileName(), header);
    fileName_->setObjectName(QStringLiteral("transcriptFileName"));
    titles->addWidget(title_);
    titles->addWidget(fileName_);
    // The stretch gives the titles what the badge leaves, 420 − 34 − 11 = 375, and the file name
    // is shortened to that.
    row->addLayout(titles, 1);
    return header;
}

// Takes over a label made without a parent and sets it beside the dots; the row then owns it,
// while the caller keeps the pointer to style it or change its text.
QWidget* TranscriptSheet::busyRow(QLabel* label) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(new ThinkingDots(5, 3, std::nullopt, tr("Transcribing"), row), 0, Qt::AlignVCenter);
    label->setParent(row);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

QWidget* TranscriptSheet::makeContent() {
    // The column stacks alternatives: consent, not set up, busy, result and problem. showState()
    // leaves at most one of them visible.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);

    consent_ = new QWidget(content);
    auto* consentLines = new QVBoxLayout(consent_);
    consentLines->setContentsMargins(0, 0, 0, 0);
    consentLines->setSpacing(10);
    consentMain_ = wrappingLabel(
        tr("This clip's sound will be sent to Orlune's server to be turned into text, and is not kept there."), consent_);
    consentNote_ = wrappingLabel(tr("The picture never leaves this computer — only the audio."), consent_);
    consentLines->addWidget(consentMain_);
    consentLines->addWidget(consentNote_);
    column->addWidget(consent_);

    notSetUp_ = new QWidget(content);
    notSetUp_->setObjectName(QStringLiteral("transcriptNotSetUp"));
    auto* notSetUpLines = new QVBoxLayout(notSetUp_);
    notSetUpLines->setContentsMargins(0, 0, 0, 0);
    notSetUpLines->setSpacing(10);
    notSetUpMain_ = wrappingLabel(tr("Transcription is not set up on this computer: it needs the address and token "
                                     "of Orlune's server in backend.json. Nothing was sent."),
                                  notSetUp_);
    // Without a problem the label is empty, and its block stays hidden.
    notSetUpReason_ = wrappingLabel(setUpProblem_.value_or(QString()), notSetUp_);
    notSetUpReason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notSetUpLines->addWidget(notSetUpMain_);
    notSetUpLines->addWidget(notSetUpReason_);
    column->addWidget(notSetUp_);

    busyLabel_ = new QLabel;
    busy_ = busyRow(busyLabel_);
    column->addWidget(busy_);

    result_ = new QWidget(content);
    auto* resultColumn = new QVBoxLayout(result_);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(11);
    scroll_ = new QScrollArea(result_);
    scroll_->setObjectName(QStringLiteral("transcriptArea"));
    // Lets the label follow the area's width, so the text wraps there and scrolls only vertically.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No parent yet: setWidget() below hands the label to the scroll area.
    transcript_ = wrappingLabel(QString(), nullptr);
    transcript_->setObjectName(QStringLiteral("transcriptText"));
    transcript_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    transcript_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The inset is the label's own margin, so heightForWidth() counts it in fitTranscript().
    transcript_->setContentsMargins(kTranscriptInset, kTranscriptInset, kTranscriptInset, kTranscriptInset);
    scroll_->setWidget(transcript_);
    transcript_->setAutoFillBackground(false);  // setWidget() turned it on: the well shows through
    resultColumn->addWidget(new SheetLook::InputWell(scroll_, 0, 0, result_));

    renameRow_ = new QWidget(result_);
    auto* renameLayout = new QHBoxLayout(renameRow_);
    renameLayout->setContentsMargins(0, 0, 0, 0);
    renameLayout->setSpacing(8);
    renameQuestion_ = new QLabel(renameRow_);
    renameQuestion_->setTextFormat(Qt::PlainText);
    renameLayout->addWidget(renameQuestion_, 1);
    rename_ = new CapsuleButton(tr("Rename"), CapsuleButton::Style::raised, CapsuleButton::Size::medium, renameRow_);
    renameLayout->addWidget(rename_);
    resultColumn->addWidget(renameRow_);

    thinkingLabel_ = new QLabel(tr("Thinking of a name…"));
    thinking_ = busyRow(thinkingLabel_);
    resultColumn->addWidget(thinking_);

    suggest_ = new CapsuleButton(tr("Suggest a name"), CapsuleButton::Style::raised, CapsuleButton::Size::medium,
                                 result_);
    // The alignment keeps the button at its own width instead of stretching it across the column.
    resultColumn->addWidget(suggest_, 0, Qt::AlignLeading);
    renameFailure_ = wrappingLabel(tr("Could not rename the clip."), result_);
    renameFailure_->setObjectName(QStringLiteral("renameFailure"));
    // Neither showState() nor showSuggestion() touches this line or the refusal below, so both
    // start hidden and are switched by the suggestion and rename steps.
    renameFailure_->hide();
    resultColumn->addWidget(renameFailure_);
    suggestionRefused_ = wrappingLabel(QString(), result_);
    suggestionRefused_->setObjectName(QStringLiteral("suggestionRefused"));
    suggestionRefused_->hide();
    resultColumn->addWidget(suggestionRefused_);
    column->addWidget(result_);

    problem_ = wrappingLabel(QString(), content);
    problem_->setObjectName(QStringLiteral("transcriptProblem"));
    column->addWidget(problem_);

    connect(suggest_, &CapsuleButton::clicked, this, &TranscriptSheet::suggestName);
    connect(rename_, &CapsuleButton::clicked, this, &TranscriptSheet::acceptSuggestion);
    return content;
}

QWidget* TranscriptSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 14, 0, 0);
    copy_ = new CapsuleButton(tr("Copy"), CapsuleButton::Style::raised, CapsuleButton::Size::medium, footer);
    row->addWidget(copy_);
    row->addStretch(1);
    close_ = new CapsuleButton(tr("Cancel"), CapsuleButton::Style::plain, CapsuleButton::Size::field, footer);
    close_->setObjectName(QStringLiteral("transcriptClose"));
    row->addWidget(close_);
    transcribe_ = new CapsuleButton(tr("Transcribe"), CapsuleButton::Style::accent, CapsuleButton::Size::large, footer);
    row->addWidget(transcribe_);
    connect(copy_, &CapsuleButton::clicked, this, &TranscriptSheet::copyTranscript);
    connect(close_, &CapsuleButton::clicked, this, &QDialog::reject);
    connect(transcribe_, &CapsuleButton::clicked, this, [this] {
        // The press does not change the sheet itself: what it shows next comes through
        // stateChanged.
        if (transcription_ && !setUpProblem_) transcription_->transcribe(item_);
    });
    return footer;
}

void TranscriptSheet::showState(const Transcription::State& state) {
    // A copy, so Copy and Suggest work on the text on screen even after the transcription is gone.
    shown_ = state;
    const Kind kind = state.kind();
    const bool working = kind == Kind::extracting || kind == Kind::uploading;
    // A set-up problem counts only before a run: a transcript that is already done is still shown
    // without a working backend.
    const bool blocked = kind == Kind::idle && setUpProblem_;
    consent_->setVisible(kind == Kind::idle && !blocked);
    notSetUp_->setVisible(blocked);
    busy_->setVisible(working);
    busyLabel_->setText(kind == Kind::extracting ? tr("Reading the clip…") : tr("Transcribing…"));
    result_->setVisible(kind == Kind::done);
    problem_->setVisible(kind == Kind::failed);
    if (kind == Kind::failed) problem_->setText(state.text());
    // A repeated announcement of the same transcript is neither set nor measured again.
    if (kind == Kind::done && transcript_->text() != state.text()) {
        transcript_->setText(state.text());
        fitTranscript();
    }
    copy_->setVisible(kind == Kind::done);
    // Only the word changes; the button rejects the sheet either way. It reads Cancel while a run
    // can still be started or is under way.
    close_->setText(kind == Kind::done || kind == Kind::failed || blocked ? tr("Done") : tr("Cancel"));
    transcribe_->setVisible(kind == Kind::idle && !blocked);
    showSuggestion();
}

// Shows exactly one of the rename row, the thinking row and the Suggest button. An offered name
// wins over the other two, and since suggested_ is not cleared, the offer stays once made.
void TranscriptSheet::showSuggestion() {
    renameRow_->setVisible(suggested_.has_value());
    if (suggested_) renameQuestion_->setText(tr("Rename to “%1”?").arg(*suggested_));
    thinking_->setVisible(!suggested_ && suggesting_);
    suggest_->setVisible(!suggested_ && !suggesting_);
    // Parts shown or hidden above change the height; showState() relies on this call too.
    adjustSize();
}

// The area is as tall as the transcript at the sheet's width, up to its
// limit; a longer one scrolls inside it.
void TranscriptSheet::fitTranscript() {
    const int width = kWidth - 2 * kPadding;
    const int wanted = transcript_->heightForWidth(width);
    // A transcript 150 high gets an area of 150, one of 500 gets 220 and scrolls. The size hint
    // steps in when the label gives no height for a width.
    scroll_->setFixedHeight(std::min(wanted > 0 ? wanted : transcript_->sizeHint().height(), kTranscriptMaxHeight));
}

std::optional<QString> TranscriptSheet::refusalOf(const QString& title) const {
    // A name of spaces only is refused here, before the hook is asked; the hook gets the title
    // untrimmed.
    if (title.trimmed().isEmpty()) return tr("The suggested name was empty.");
    return hooks_.refusalOf ? hooks_.refusalOf(title) : std::nullopt;
}

void TranscriptSheet::suggestName() {
    // One request at a time, and only for a finished transcript.
    if (shown_.kind() != Kind::done || suggesting_) return;
    suggesting_ = true;
    renameFailure_->hide();
    // The reason for an earlier refusal must not stand beside a new attempt.
    suggestionRefused_->hide();
    showSuggestion();
    whenReady(backend_.suggestTitle(shown_.text()), this, [this](const BackendClient::Result& reply) {
        // Closing a dialog hides it without necessarily destroying it, so a reply can still reach
        // a closed sheet.
        if (closed_) return;
        suggesting_ = false;
        // A name the gallery would refuse is not offered, as the rename
        // would only fail: the sheet says why, and another may be asked for.
        if (reply) {
            if (const std::optional<QString> refusal = refusalOf(*reply)) {
                suggestionRefused_->setText(*refusal);
                suggestionRefused_->show();
            } else {
                suggested_ = *reply;
            }
        }
        // After a refusal or a failed request suggested_ is still empty, so the Suggest button
        // comes back; otherwise the rename row takes its place.
        showSuggestion();
    });
}

void TranscriptSheet::acceptSuggestion() {
    // renaming_ blocks a second request until the first is answered.
    if (!suggested_ || renaming_) return;
    // The row stays until the gallery answers: a refusal leaves it, with
    // the reason, and a success closes the sheet.
    renaming_ = true;
    rename_->setEnabled(false);
    renameFailure_->hide();
    // Emitted last: a directly connected slot may call showRenameFailure() before this returns,
    // and flags set afterwards would undo its answer.
    Q_EMIT renameRequested(*suggested_);
}

// Ends the wait begun in acceptSuggestion(). The suggested name is kept, so the same offer can be
// tried again.
void TranscriptSheet::showRenameFailure() {
    renaming_ = false;
    rename_->setEnabled(true);
    renameFailure_->show();
    // The offer has not changed, but the failure line needs room, and this call resizes the sheet.
    showSuggestion();
}

void TranscriptSheet::copyTranscript() {
    if (shown_.kind() == Kind::done) QGuiApplication::clipboard()->setText(shown_.text());
}

void TranscriptSheet::done(int result) {
    // reject(), which the close button calls, comes through here as well, so the flag is set
    // before the base closes the sheet.
    closed_ = true;
    SheetFrame::done(result);
}

void TranscriptSheet::changeEvent(QEvent* event) {
    SheetFrame::changeEvent(event);
    // The badge and the text colours are worked out for the current palette and would keep the old
    // one's look.
    if (event->type() == QEvent::PaletteChange) applyLook();
}

void TranscriptSheet::applyLook() {
    badge_->setPixmap(sheetBadge(this, QStringLiteral("text.bubble"), kBadgeSide, kBadgeGlyph));
    const QColor chrome = Palette::chrome().in(this);
    const QColor dim = Palette::dim().in(this);
    SheetLook::style(title_, 16, QFont::DemiBold, chrome);
    SheetLook::style(fileName_, 11.5, QFont::Normal, dim);
    SheetLook::style(consentMain_, 12, QFont::Normal, chrome);
    SheetLook::style(consentNote_, 11.5, QFont::Normal, dim);
    SheetLook::style(notSetUpMain_, 12, QFont::Normal, chrome);
    SheetLook::style(notSetUpReason_, 11.5, QFont::Normal, dim);
    SheetLook::style(busyLabel_, 12, QFont::Normal, dim);
    SheetLook::style(thinkingLabel_, 12, QFont::Normal, dim);
    SheetLook::style(transcript_, 12.5, QFont::Normal, chrome);
    SheetLook::style(renameQuestion_, 11.5, QFont::Normal, dim);
    SheetLook::style(problem_, 12, QFont::Normal, Palette::recording());
    SheetLook::style(renameFailure_, 12, QFont::Normal, Palette::recording());
    SheetLook::style(suggestionRefused_, 12, QFont::Normal, Palette::recording());
    SheetLook::restyleDivider(divider_);
    // New styling can change the text's height. During construction the transcript is still empty,
    // and showState() measures it later.
    if (!transcript_->text().isEmpty()) fitTranscript();
}
