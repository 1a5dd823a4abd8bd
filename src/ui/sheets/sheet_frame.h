#pragma once

#include "ui/controls/capsule_button.h"

#include <QDialog>
#include <QPointer>

// What the two update sheets share: the sheet's fill, their buttons, and
// keys that act only through those buttons. Return presses the default
// button while it is shown and enabled; Escape does nothing, so a sheet
// closes only through its own actions and the window's rules.
class UpdateSheetFrame : public QDialog {
    Q_OBJECT

public:
    explicit UpdateSheetFrame(QWidget* parent = nullptr);

    // The button Return presses; none when null.
    CapsuleButton* defaultButton() const { return defaultButton_; }

protected:
    // A button of the sheets' row: the accent and semibold when it leads,
    // raised and regular otherwise.
    CapsuleButton* makeButton(const QString& text, bool leading);
    static void setLeading(CapsuleButton* button, bool leading);
    void setDefaultButton(CapsuleButton* button) { defaultButton_ = button; }

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<CapsuleButton> defaultButton_;
};
