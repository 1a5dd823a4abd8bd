/*
 * Builds a small fixed-size dialog whose two buttons map onto the standard dialog results: Discard
 * accepts and Keep Editing rejects. The static ask wraps it in a sheet and hands the answer back
 * as a future, so the caller goes on without blocking.
 */
#include "editor_ui/discard_edits_question.h"

#include "ui/controls/capsule_button.h"
#include "ui/sheets/ask_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kTextWidth = 320;

}  // namespace

DiscardEditsQuestion::DiscardEditsQuestion(bool clip, QWidget* parent)
    : QDialog(parent),
      keep_(new CapsuleButton(tr("Keep Editing"), CapsuleButton::Style::accent, CapsuleButton::Size::medium, this)),
      discard_(new CapsuleButton(tr("Discard"), CapsuleButton::Style::destructive, CapsuleButton::Size::medium,
                                 this)) {
    setWindowTitle(tr("Discard your edits?"));
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);

    auto* question = new QLabel(tr("Discard your edits?"), this);
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    auto* details = new QLabel(clip ? tr("The changes to this clip have not been saved.")
                                    : tr("The changes to this photo have not been saved."),
                               this);
    for (QLabel* label : {question, details}) {
        // Wrapping needs a known width for the label to work out its height, so longer
        // translations grow downwards.
        label->setWordWrap(true);
        label->setFixedWidth(kTextWidth);
    }
    // Losing work is never the answer by default: Escape and closing keep it.
    keep_->setFocus();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(discard_);
    buttons->addWidget(keep_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(question);
    layout->addWidget(details);
    layout->addLayout(buttons);
    // The dialog always takes the size its layout asks for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(discard_, &QAbstractButton::clicked, this, &QDialog::accept);
    // Escape also ends in reject, so it gives the same answer as this button. Swapping the two
    // connections would make dismissal discard the edits.
    connect(keep_, &QAbstractButton::clicked, this, &QDialog::reject);
}

QFuture<bool> DiscardEditsQuestion::ask(bool clip, QWidget* parent) {
    return askSheet(new DiscardEditsQuestion(clip, parent));
}
