/*
 * Lays out the sheet shown after an update: badge and titles, the notes in a scrolling area, a
 * hairline and one button that accepts the dialog. The constructor builds the widgets once, then
 * applyLook() sets fonts and colours and fitNotes() the height of the notes area. Colours are
 * renewed on a palette change, the height when the sheet is shown. withoutNotes() builds the same
 * sheet from empty notes, then hides and rewords parts of it.
 */
#include "updates/sheets/release_notes_sheet.h"

#include "ui/painting/ink.h"
#include "ui/sheets/sheet_badge.h"

#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 440;
constexpr int kPadding = 20;
constexpr int kNotesMaxHeight = 340;
constexpr int kNotesPadding = 14;
constexpr int kBadgeSide = 34;
constexpr int kGlyphSide = 15;


}  // namespace

ReleaseNotesSheet::ReleaseNotesSheet(const QString& version, const QString& notes, QWidget* parent,
                                     ReleaseNotesBody::Hooks hooks)
    : SheetFrame(parent),
      badge_(new QLabel(this)),
      title_(new QLabel(tr("Updated to %1").arg(version), this)),
      subtitle_(new QLabel(tr("Here is what changed."), this)),
      scroll_(new QScrollArea(this)),
      body_(new ReleaseNotesBody(notes, std::move(hooks))),
      divider_(new QWidget(this)) {
    setWindowTitle(tr("What’s New in Orlune"));
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(11);
    badge_->setFixedSize(kBadgeSide, kBadgeSide);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The version is put into this text, so it is shown literally and never read as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("notesTitle"));
    subtitle_->setObjectName(QStringLiteral("notesSubtitle"));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch(1);
    layout->addLayout(header);

    // The notes, padded inside the scrolling area.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, kNotesPadding, 0, kNotesPadding);
    contentLayout->addWidget(body_);
    contentLayout->addStretch(1);
    scroll_->setObjectName(QStringLiteral("notesArea"));
    scroll_->setWidget(content);
    // Lets the content take the width of the area, so that the notes wrap to it; the horizontal
    // bar is off.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport and the content would each paint a background of their own over the sheet.
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);  // setWidget() turned it on: the sheet shows through
    layout->addWidget(scroll_);

    divider_->setObjectName(QStringLiteral("notesDivider"));
    divider_->setFixedHeight(1);
    // The divider is an empty widget, so its one pixel of height shows only through this fill, in
    // the Window colour that applyLook() sets.
    divider_->setAutoFillBackground(true);
    layout->addWidget(divider_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 14, 0, 0);
    footer->addStretch(1);
    button_ = new CapsuleButton(tr("Start using it"), CapsuleButton::Style::accent, CapsuleButton::Size::large, this);
    button_->setObjectName(QStringLiteral("startUsingIt"));
    footer->addWidget(button_);
    layout->addLayout(footer);
    connect(button_, &CapsuleButton::clicked, this, &QDialog::accept);

    applyLook();
    // Needs the content already set on the scrolling area, since it measures that widget.
    fitNotes();
}

ReleaseNotesSheet* ReleaseNotesSheet::withoutNotes(const QString& version, QWidget* parent) {
    // Empty notes give no blocks, so the body is an empty column. The button keeps its connection
    // and still closes the sheet. The sheet is returned unshown, and without a parent it is the
    // caller's to delete.
    auto* sheet = new ReleaseNotesSheet(version, QString(), parent);
    sheet->title_->setText(tr("Orlune %1").arg(version));
    sheet->subtitle_->setText(tr("No release notes are known for this version."));
    sheet->scroll_->hide();
    sheet->divider_->hide();
    sheet->button_->setText(tr("OK"));
    return sheet;
}

void ReleaseNotesSheet::fitNotes() {
    // The notes area grows with its notes up to its limit, then scrolls.
    const int width = kWidth - 2 * kPadding;
    QWidget* content = scroll_->widget();
    // The sheet's fixed width less its padding leaves 440 - 2 * 20 = 400. Wrapped text has a
    // height only for a given width, so that is asked first; content that does not wrap, such as
    // code alone, answers with its size hint. The result includes the 14 of padding above and
    // below: 200 stays 200, while 520 becomes 340 and scrolls.
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    scroll_->setFixedHeight(std::min(wanted, kNotesMaxHeight));
}

void ReleaseNotesSheet::showEvent(QShowEvent* event) {
    SheetFrame::showEvent(event);
    // Measured again, because the constructor did so before the sheet was on screen, and fonts or
    // style may have changed the height of the text since.
    fitNotes();
}

void ReleaseNotesSheet::changeEvent(QEvent* event) {
    SheetFrame::changeEvent(event);
    // Only for a palette change: applyLook() alters fonts and palettes itself, and answering other
    // changes would repeat the work for nothing.
    if (event->type() == QEvent::PaletteChange) applyLook();
}

void ReleaseNotesSheet::applyLook() {
    // The badge is a finished picture with its colours painted in, so a new palette calls for a
    // new one.
    badge_->setPixmap(sheetBadge(this, QStringLiteral("checkmark"), kBadgeSide, kGlyphSide));
    title_->setFont(sizedFont(this, 16, QFont::DemiBold));
    setInk(title_, Palette::chrome().in(this));
    subtitle_->setFont(sizedFont(this, 11.5, QFont::Normal));
    setInk(subtitle_, Palette::dim().in(this));
    // Starts from the divider's present palette and replaces the Window colour alone.
    QPalette line = divider_->palette();
    line.setColor(QPalette::Window, Palette::hairline().in(this));
    divider_->setPalette(line);
}
