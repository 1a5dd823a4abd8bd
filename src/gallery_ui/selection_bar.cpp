#include "gallery_ui/selection_bar.h"

#include "ui/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

SelectionBar::SelectionBar(QWidget* parent)
    : QWidget(parent),
      count_(new QLabel(this)),
      selectAll_(new QPushButton(tr("Select all"), this)),
      delete_(new QPushButton(tr("Delete"), this)),
      share_(new QPushButton(tr("Share…"), this)) {
    setObjectName(QStringLiteral("selectionBarContent"));
    count_->setObjectName(QStringLiteral("selectionCount"));
    selectAll_->setObjectName(QStringLiteral("selectAll"));
    delete_->setObjectName(QStringLiteral("deleteSelection"));
    share_->setObjectName(QStringLiteral("shareSelection"));
    for (QPushButton* plain : {selectAll_, delete_}) {
        plain->setFlat(true);
        plain->setCursor(Qt::PointingHandCursor);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(9);
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(selectAll_);
    row->addWidget(delete_);
    row->addWidget(share_);
    connect(selectAll_, &QPushButton::clicked, this, &SelectionBar::selectAllRequested);
    connect(delete_, &QPushButton::clicked, this, &SelectionBar::deleteRequested);
    connect(share_, &QPushButton::clicked, this, &SelectionBar::shareRequested);
    setCounts(0, 0);
}

void SelectionBar::setCounts(qsizetype selected, qsizetype listed) {
    const auto css = [](const QColor& colour) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
    };
    const QString chrome = css(Palette::chrome().in(this));
    const QString dim = css(Palette::dim().in(this));
    count_->setText(selected > 0 ? tr("%1 selected").arg(selected) : tr("Select captures"));
    count_->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 500; color: %1;")
                              .arg(selected > 0 ? chrome : dim));
    selectAll_->setEnabled(selected != listed);
    selectAll_->setStyleSheet(QStringLiteral("QPushButton { border: none; font-size: 11px; color: %1; }"
                                             " QPushButton:disabled { color: %2; }")
                                  .arg(Palette::accent().name(), dim));
    delete_->setEnabled(selected > 0);
    delete_->setStyleSheet(QStringLiteral("QPushButton { border: none; font-size: 11px; font-weight: 600; color: %1; }")
                               .arg(selected > 0 ? Palette::recording().name() : dim));
    share_->setEnabled(selected > 0);
}

void SelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    painter.setBrush(Palette::surface().resolved(scheme));
    painter.setPen(QPen(Palette::hairline().resolved(scheme), 0.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
}
