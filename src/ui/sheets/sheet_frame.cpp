/*
 * Gives sheets their painted ground, buttons whose look depends on whether they lead, a height
 * taken from the layout, and one of two ways of handling keys.
 */
#include "ui/sheets/sheet_frame.h"

#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

SheetFrame::SheetFrame(QWidget* parent, Keys keys) : QDialog(parent), keys_(keys) {}

CapsuleButton* SheetFrame::makeButton(const QString& text, bool leading) {
    auto* button = new CapsuleButton(text, CapsuleButton::Style::raised, CapsuleButton::Size::sheet, this);
    setLeading(button, leading);
    return button;
}

void SheetFrame::setLeading(CapsuleButton* button, bool leading) {
    button->setButtonStyle(leading ? CapsuleButton::Style::accent : CapsuleButton::Style::raised);
    button->setFont(sizedFont(button, 12.5, leading ? QFont::DemiBold : QFont::Normal));
}

void SheetFrame::fitHeight() {
    QLayout* rows = layout();
    if (!rows) return;
    // Applies pending layout changes before measuring. The width must already be final, because
    // wrapped rows report their height for exactly that width.
    rows->activate();
    const int height = rows->hasHeightForWidth() ? rows->totalHeightForWidth(width()) : rows->totalSizeHint().height();
    setFixedHeight(height);
}

void SheetFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::sheet().in(this));
}

void SheetFrame::keyPressEvent(QKeyEvent* event) {
    if (keys_ == Keys::dialog) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The pointer turns null if the button is destroyed. Return is accepted even when nothing
        // can be pressed, which keeps it from QDialog's own default button handling.
        if (defaultButton_ && defaultButton_->isVisible() && defaultButton_->isEnabled()) defaultButton_->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
