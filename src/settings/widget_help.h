#pragma once

#include <QDialog>
#include <QStringList>

class QAbstractButton;

// The sheet that tells how to keep the captures folder one click away in the
// file manager: three numbered steps, a tip, and Done. Window-modal.
class WidgetHelp : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 380;

    explicit WidgetHelp(QWidget* parent = nullptr);

    static QStringList steps();
    QAbstractButton* doneButton() const { return done_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* done_;
};
