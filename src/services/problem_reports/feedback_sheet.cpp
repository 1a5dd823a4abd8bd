/*
 * Builds the problem-report form in code and drives it from typing to closing. The constructor
 * stacks header, form, divider and footer in one column; the make functions fill the member
 * pointers that the later steps dereference, so they run before the connection to the description,
 * showAttachment() and applyLook(). Send passes the field texts to FeedbackStore::submit(), whose
 * answer leaves the sheet open, closes it at once or makes it wait on a future. canSend() is the
 * shared gate, read both for the button's state and by send() itself.
 */
#include "services/problem_reports/feedback_sheet.h"

#include "services/problem_reports/feedback_store.h"
#include "ui/sheets/sheet_look.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include "core/when_ready.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 440;
constexpr int kPadding = 20;
constexpr int kIssueHeight = 104;
constexpr QSize kPreviewSize{58, 40};
constexpr int kSymbolSide = 18;

// The image at `path` filling `size` (cropped to it), its corners rounded and
// edged; nothing when it cannot be read.
QPixmap previewOf(const QString& path, const QWidget* widget) {
    QImageReader reader(path);
    // Applies the orientation stored with the image; without it an upright phone photo can appear
    // lying on its side.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // The empty pixmap tells showAttachment() to hide the preview; the path stays attached all the
    // same.
    if (image.isNull()) return {};
    const double ratio = widget->devicePixelRatioF();
    // Device pixels: at a ratio of 2 the 58 × 40 frame needs 116 × 80.
    const QSize pixels = kPreviewSize * ratio;
    // Expanding covers the frame and lets one side run over: at ratio 1 a 4000 × 3000 picture
    // becomes 58 × 43, three rows more than fit.
    const QImage filled = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half the 0.6 pen, so that the edge drawn along this path stays inside the pixmap.
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(kPreviewSize)).adjusted(0.3, 0.3, -0.3, -0.3), 6, 6);
    painter.setClipPath(shape);
    // Half the overflow, in logical units, is pushed out on each side to centre the crop: with 43
    // rows for 40 the picture starts 1.5 above the top.
    const QPointF corner((filled.width() - pixels.width()) / 2.0 / ratio, (filled.height() - pixels.height()) / 2.0 / ratio);
    painter.drawImage(QRectF(-corner, QSizeF(filled.size()) / ratio), filled);
    // The clip runs along the same path as the edge and would cut away the outer half of its
    // stroke.
    painter.setClipping(false);
    painter.setPen(QPen(Palette::hairline().in(widget), 0.6));
    painter.drawPath(shape);
    return pixmap;
}

}  // namespace

// Whether reports can be delivered is asked once, before the body runs, because makeFooter() words
// its note by it. closeAsSent() uses the same answer, so the note and the announcement agree for
// as long as the sheet lives.
FeedbackSheet::FeedbackSheet(FeedbackStore& store, QWidget* parent, Hooks hooks)
    : SheetFrame(parent), store_(store), hooks_(std::move(hooks)), delivers_(store.deliverable().has_value()) {
    setObjectName(QStringLiteral("feedbackSheet"));
    setWindowTitle(tr("Report an Issue"));
    // Filled in here so that chooseAttachment() can call the hook unchecked; calling an empty
    // std::function throws.
    if (!hooks_.chooseImage) hooks_.chooseImage = &FeedbackSheet::chooseImageFile;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    // The sheet is exactly as tall as its parts at its width: a taller window
    // would only spread them apart.
    column->setSizeConstraint(QLayout::SetFixedSize);
    divider_ = SheetLook::makeDivider(this);
    // The braces evaluate from left to right, so the parts are made in the order they are stacked.
    // Each is held to 440 − 2 × 20 = 400, which gives the wrapped labels a known width to break
    // at: a longer text makes the sheet taller, not wider.
    for (QWidget* part : {makeHeader(), makeForm(), divider_, makeFooter()}) {
        part->setFixedWidth(kWidth - 2 * kPadding);
        column->addWidget(part);
    }

    // Connected only now because the slot uses send_, which makeFooter() creates after makeForm()
    // has made the editor.
    connect(issue_, &QPlainTextEdit::textChanged, this, [this] { send_->setEnabled(canSend()); });
    // No textChanged has come yet for the empty editor, so the first state is set by hand.
    send_->setEnabled(false);
    showAttachment();
    applyLook();
    name_->setFocus();
}

QWidget* FeedbackSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    icon_ = new QLabel(header);
    icon_->setFixedSize(kSymbolSide, kSymbolSide);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(tr("Report an issue"), header);
    subtitle_ = new QLabel(tr("Tell us what went wrong."), header);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    row->addLayout(titles, 1);
    return header;
}

// Makes a field's label and enters it in captions_, the list through which applyLook() gives
// captions their capitals, font and colour. A label made without this call would miss all three.
QLabel* FeedbackSheet::caption(const QString& text) {
    auto* label = new QLabel(text, this);
    captions_.append(label);
    return label;
}

QWidget* FeedbackSheet::makeForm() {
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
    // Sets a label closely above its content. The stack has no parent until column->addLayout()
    // adopts it, which also moves the caption from the sheet into the form.
    const auto group = [&](QLabel* label, QWidget* content) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(5);
        stack->addWidget(label);
        stack->addWidget(content);
        column->addLayout(stack);
    };

    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("feedbackName"));
    name_->setPlaceholderText(tr("Optional"));
    group(caption(tr("Name")), new SheetLook::InputWell(name_, 9, 7, form));

    email_ = new QLineEdit;
    email_->setObjectName(QStringLiteral("feedbackEmail"));
    email_->setPlaceholderText(tr("Optional — only if you want a reply"));
    group(caption(tr("Email")), new SheetLook::InputWell(email_, 9, 7, form));

    issue_ = new QPlainTextEdit;
    issue_->setObjectName(QStringLiteral("feedbackIssue"));
    // Tab moves on to the attachment buttons instead of typing a tab character, so the form can be
    // walked through by keyboard.
    issue_->setTabChangesFocus(true);
    issue_->document()->setDocumentMargin(0);
    auto* issueWell = new SheetLook::InputWell(issue_, 7, 7, form);
    issueWell->setFixedHeight(kIssueHeight);
    group(caption(tr("What happened")), issueWell);

    auto* attachmentRow = new QHBoxLayout;
    attachmentRow->setSpacing(9);
    preview_ = new QLabel(form);
    preview_->setObjectName(QStringLiteral("feedbackPreview"));
    preview_->setFixedSize(kPreviewSize);
    attachmentRow->addWidget(preview_, 0, Qt::AlignVCenter);
    choose_ = new CapsuleButton(QString(), CapsuleButton::Style::raised, CapsuleButton::Size::medium, form);
    choose_->setObjectName(QStringLiteral("feedbackChoose"));
    attachmentRow->addWidget(choose_, 0, Qt::AlignVCenter);
    remove_ = new CapsuleButton(tr("Remove"), CapsuleButton::Style::plain, CapsuleButton::Size::text, form);
    remove_->setObjectName(QStringLiteral("feedbackRemove"));
    attachmentRow->addWidget(remove_, 0, Qt::AlignVCenter);
    attachmentRow->addStretch(1);
    auto* attachmentStack = new QVBoxLayout;
    attachmentStack->setSpacing(5);
    attachmentStack->addWidget(caption(tr("Screenshot")));
    attachmentStack->addLayout(attachmentRow);
    column->addLayout(attachmentStack);

    problem_ = new QLabel(form);
    problem_->setObjectName(QStringLiteral("feedbackProblem"));
    // The reasons shown here come from file and backend errors; as plain text, any markup in them
    // appears literally.
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    // Takes no room in the layout until showProblem() shows it.
    problem_->hide();
    column->addWidget(problem_);

    connect(choose_, &CapsuleButton::clicked, this, &FeedbackSheet::chooseAttachment);
    connect(remove_, &CapsuleButton::clicked, this, &FeedbackSheet::removeAttachment);
    return form;
}

QWidget* FeedbackSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 14, 0, 0);
    note_ = new QLabel(delivers_ ? tr("Sent to Orlune with your app and system versions and the image you attach. "
                                      "Your other photos and videos are not.")
                                 : tr("Orlune's server is not set up on this computer: this report will be kept "
                                      "here and not sent."),
                       footer);
    note_->setObjectName(QStringLiteral("feedbackNote"));
    note_->setWordWrap(true);
    row->addWidget(note_, 1);
    cancel_ = new CapsuleButton(tr("Cancel"), CapsuleButton::Style::plain, CapsuleButton::Size::field, footer);
    cancel_->setObjectName(QStringLiteral("feedbackCancel"));
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    send_ = new CapsuleButton(tr("Send"), CapsuleButton::Style::accent, CapsuleButton::Size::large, footer);
    send_->setObjectName(QStringLiteral("feedbackSend"));
    row->addWidget(send_, 0, Qt::AlignVCenter);
    connect(cancel_, &CapsuleButton::clicked, this, &QDialog::reject);
    connect(send_, &CapsuleButton::clicked, this, &FeedbackSheet::send);
    return footer;
}

// Trims as submit() does, so a description of spaces and line breaks alone keeps Send off rather
// than coming back as blankIssue. While an unsaved report is under way it answers false whatever
// the text, so the same report is not submitted twice.
bool FeedbackSheet::canSend() const { return !waiting_ && !issue_->toPlainText().trimmed().isEmpty(); }

void FeedbackSheet::send() {
    // send() is public and can be called without the button, so the button's disabled state is not
    // enough.
    if (!canSend()) return;
    const auto taken = store_.submit(name_->text(), email_->text(), issue_->toPlainText(), attachment_);
    if (!taken) {
        // Closing would pass for a report kept: the text stays for the user.
        if (taken.error().kind() == FeedbackError::Kind::notKept) showProblem(taken.error().errorDescription(), true);
        return;
    }
    // No future means the report is in the file. The sheet need not wait: the delivery goes on in
    // the store, which reports a failure through its own signal.
    if (!taken->unsaved) {
        closeAsSent();
        return;
    }
    // Not saved here: the delivery decides whether anything of it is left.
    waiting_ = true;
    // Typing during the wait runs the textChanged slot, but canSend() sees waiting_ and the button
    // stays off.
    send_->setEnabled(false);
    showProblem(tr("The report could not be saved on this computer. Sending it…"), false);
    // Settles when the store's one delivery ends. An error here is notKept and the store has
    // already dropped the entry, so the fields, which are left untouched, hold the text for
    // another try.
    whenReady(*taken->unsaved, this, [this](const std::expected<void, FeedbackError>& settled) {
        waiting_ = false;
        // Asked anew because the description may have been emptied meanwhile. waiting_ must be
        // false by now, or Send would stay off for good.
        send_->setEnabled(canSend());
        if (settled) {
            closeAsSent();
        } else {
            showProblem(settled.error().errorDescription(), true);
        }
    });
}

void FeedbackSheet::closeAsSent() {
    // Comes before the signal, so a slot on sent() finds the sheet already hidden.
    accept();
    // A thanks would pass for a delivery that cannot happen.
    if (delivers_) Q_EMIT sent();
}

void FeedbackSheet::showProblem(const QString& text, bool failure) {
    // Stored, not just used, because applyLook() picks the message's colour from it, now and again
    // at each later palette change.
    problemIsFailure_ = failure;
    problem_->setText(text);
    problem_->show();
    applyLook();
    // The line may have just appeared or changed its number of rows, so the sheet's height has to
    // follow.
    adjustSize();
}

std::optional<QString> FeedbackSheet::chooseImageFile(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // One filter of every image this system reads, not one per format.
    const QMimeDatabase types;
    QStringList patterns;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        patterns << types.mimeTypeForName(QString::fromLatin1(type)).globPatterns();
    patterns.removeDuplicates();
    // The filter syntax wants the patterns in brackets with spaces between them, as in "Images
    // (*.png *.jpg *.jpeg)".
    dialog.setNameFilter(tr("Images (%1)").arg(patterns.join(u' ')));
    dialog.setLabelText(QFileDialog::Accept, tr("Attach"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void FeedbackSheet::chooseAttachment() {
    const std::optional<QString> chosen = hooks_.chooseImage(this);
    // Cancelling keeps an image chosen earlier; only removeAttachment() clears it.
    if (!chosen) return;
    attachment_ = chosen;
    showAttachment();
}

void FeedbackSheet::removeAttachment() {
    attachment_.reset();
    showAttachment();
}

// Brings preview and buttons in line with attachment_, and has to follow every change to it. The
// preview depends on the picture being readable, the buttons only on a path being set: an
// unreadable file shows no preview but can still be removed or replaced, and is still submitted.
void FeedbackSheet::showAttachment() {
    const QPixmap picture = attachment_ ? previewOf(*attachment_, this) : QPixmap();
    preview_->setPixmap(picture);
    preview_->setVisible(!picture.isNull());
    choose_->setText(attachment_ ? tr("Replace…") : tr("Attach an image…"));
    remove_->setVisible(attachment_.has_value());
    adjustSize();
}

void FeedbackSheet::changeEvent(QEvent* event) {
    SheetFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyLook();
}

// Sets every font and colour from the current palette. It runs at construction, after a palette
// change and whenever the problem line changes, so each step must bear repeating.
void FeedbackSheet::applyLook() {
    icon_->setPixmap(SymbolIcons::tinted(QStringLiteral("exclamationmark.bubble.fill"), QSize(kSymbolSide, kSymbolSide),
                                         Palette::accentInk(this, Palette::sheet().in(this)), devicePixelRatioF()));
    SheetLook::style(title_, 16, QFont::DemiBold, Palette::chrome().in(this));
    SheetLook::style(subtitle_, 11.5, QFont::Normal, Palette::dim().in(this));
    for (QLabel* label : captions_) {
        // Runs again at each call; text already in capitals stays as it is.
        label->setText(label->text().toUpper());
        label->setFont(captionFont(label, 8.5, QFont::Bold, 0.7));
        setInk(label, Palette::dim().in(this));
    }
    // The casts give the braced list one element type, which it could not deduce from two
    // different widget classes.
    for (QWidget* field : {static_cast<QWidget*>(name_), static_cast<QWidget*>(email_), static_cast<QWidget*>(issue_)}) {
        field->setFont(sizedFont(field, 12));
        setInk(field, Palette::chrome().in(this));
    }
    SheetLook::style(note_, 10.5, QFont::Normal, Palette::dim().in(this));
    SheetLook::style(problem_, 12, QFont::Normal,
                     problemIsFailure_ ? Palette::recording() : Palette::dim().in(this));
    SheetLook::restyleDivider(divider_);
}
