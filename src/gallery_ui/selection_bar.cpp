/*
 * Draws the selection bar and switches it between two faces: the count with its actions, and the
 * progress of a running export. It keeps no selection or export state of its own. The owner pushes
 * both in through setCounts() and setExport(), and clicks leave as signals for the owner to act
 * on.
 */
#include "gallery_ui/selection_bar.h"

#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QFontDatabase>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

SelectionBar::SelectionBar(QWidget* parent)
    : QWidget(parent),
      count_(new InkLabel(QString(), Palette::dim(), this)),
      selectAll_(new CapsuleButton(tr("Select all"), CapsuleButton::Style::link, CapsuleButton::Size::text, this)),
      delete_(new CapsuleButton(tr("Delete"), CapsuleButton::Style::warning, CapsuleButton::Size::text, this)),
      share_(new QPushButton(tr("Share…"), this)),
      export_(new CapsuleButton(tr("Export…"), CapsuleButton::Style::accent, CapsuleButton::Size::small, this)),
      progress_(new QProgressBar(this)),
      progressText_(new QLabel(this)) {
    setObjectName(QStringLiteral("selectionBarContent"));
    count_->setObjectName(QStringLiteral("selectionCount"));
    count_->setFont(sizedFont(count_, 11, QFont::Medium));
    selectAll_->setObjectName(QStringLiteral("selectAll"));
    delete_->setObjectName(QStringLiteral("deleteSelection"));
    share_->setObjectName(QStringLiteral("shareSelection"));
    export_->setObjectName(QStringLiteral("exportSelection"));
    progress_->setObjectName(QStringLiteral("exportProgress"));
    progressText_->setObjectName(QStringLiteral("exportCount"));
    progress_->setFixedWidth(90);
    // The range is in thousandths, so setExport() can show a fraction in whole steps: 0.25 becomes
    // 250.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    progressText_->setFont(mono);
    setInk(progressText_, Palette::dim().in(this));
    delete_->setFont(pixelFont(delete_->font(), 11, QFont::DemiBold));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(9);
    row->addWidget(count_);
    // Holds the count at the left and the rest at the right, whether the buttons or the progress
    // are visible.
    row->addStretch(1);
    row->addWidget(selectAll_);
    row->addWidget(delete_);
    row->addWidget(share_);
    row->addWidget(export_);
    row->addWidget(progress_);
    row->addWidget(progressText_);
    connect(selectAll_, &QAbstractButton::clicked, this, &SelectionBar::selectAllRequested);
    connect(delete_, &QAbstractButton::clicked, this, &SelectionBar::deleteRequested);
    connect(share_, &QPushButton::clicked, this, &SelectionBar::shareRequested);
    connect(export_, &QAbstractButton::clicked, this, &SelectionBar::exportRequested);
    setCounts(0, 0);
    // Without this first call the buttons and the progress would be visible together.
    setExport(false, 0, 0, 0);
}

// Touches only texts, style and enabled state, while visibility belongs to setExport(), so the two
// can be called in either order.
void SelectionBar::setCounts(qsizetype selected, qsizetype listed) {
    count_->setText(selected > 0 ? tr("%1 selected").arg(selected) : tr("Select captures"));
    count_->setInkColour(selected > 0 ? Palette::chrome() : Palette::dim());
    // Compares the numbers only. With 5 listed, 3 selected leaves the button enabled and 5
    // disables it, as does 0 of 0; a selection of 6 that includes unlisted files keeps it enabled.
    selectAll_->setEnabled(selected != listed);
    delete_->setEnabled(selected > 0);
    share_->setEnabled(selected > 0);
    export_->setEnabled(selected > 0);
    export_->setButtonStyle(selected > 0 ? CapsuleButton::Style::accent : CapsuleButton::Style::raised);
}

void SelectionBar::setExport(bool running, double progress, int completed, int total) {
    // The list's type is spelled out because the buttons are of different classes, from which no
    // common element type can be deduced.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{selectAll_, delete_, share_, export_}) button->setVisible(!running);
    progress_->setVisible(running);
    progressText_->setVisible(running);
    // Clamping comes before scaling, so a progress of 1.2 shows as 1000, a full bar, and a
    // negative one as 0.
    progress_->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * progress_->maximum())));
    progressText_->setText(QStringLiteral("%1/%2").arg(completed).arg(total));
}

void SelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    painter.setBrush(Palette::surface().resolved(scheme));
    painter.setPen(QPen(Palette::hairline().resolved(scheme), 0.5));
    // A pen 0.5 wide reaches 0.25 to each side of its path; the inset keeps the whole hairline
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
}
