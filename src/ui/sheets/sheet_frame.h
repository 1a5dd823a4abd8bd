#pragma once

#include "ui/controls/capsule_button.h"

#include <QDialog>
#include <QPointer>

// What every sheet over a window stands on: the sheet colour as its ground,
// the buttons of its row, and its keys. With `Keys::dialog` a sheet keeps the
// toolkit's own (Escape closes it); with `Keys::buttonsOnly` keys act only
// through its buttons: Return presses the default button while it is shown
// and enabled, and Escape does nothing, so the sheet closes only through its
// own actions and the window's rules.
class SheetFrame : public QDialog {
    Q_OBJECT

public:
    enum class Keys { dialog, buttonsOnly };

    explicit SheetFrame(QWidget* parent = nullptr, Keys keys = Keys::dialog);

    // The button Return presses under `Keys::buttonsOnly`; none when null.
    CapsuleButton* defaultButton() const { return defaultButton_; }

protected:
    // A button of the sheet's row: the accent and semibold when it leads,
    // raised and regular otherwise.
    CapsuleButton* makeButton(const QString& text, bool leading);
    static void setLeading(CapsuleButton* button, bool leading);
    void setDefaultButton(CapsuleButton* button) { defaultButton_ = button; }
    // Makes the sheet, of a fixed width, as tall as its layout needs at that
    // width: for a sheet whose text changes while it is open, so that a
    // longer text pushes the rows below it down instead of going behind them.
    void fitHeight();

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Keys keys_;
    QPointer<CapsuleButton> defaultButton_;
};
