#pragma once

#include "camera/devices/continuity_status.h"

#include <QDialog>
#include <QStringList>

class QAbstractButton;

// The sheet that explains how to use a phone as the camera: it confirms that
// a phone is ready, or lists what must hold for one to show up, and lets the
// user look for cameras again. On Linux a phone is an ordinary video device
// (a webcam app on the phone and its companion program here) whose name tells
// it apart. Window-modal; it shows the status it is given and has none of its own.
class ContinuityHelpSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 440;

    explicit ContinuityHelpSheet(ContinuityStatus status, QWidget* parent = nullptr);

    // What must hold for a phone to offer its camera here, in order.
    static QStringList conditions();

    const ContinuityStatus& status() const { return status_; }
    QString subtitle() const;
    // The ready row's line naming the phone; empty when no phone is ready.
    QString readyText() const;
    // The conditions the sheet lists: none while a phone is ready.
    QStringList shownConditions() const { return shownConditions_; }
    QAbstractButton* lookAgainButton() const { return lookAgain_; }
    QAbstractButton* doneButton() const { return done_; }

Q_SIGNALS:
    // "Look Again" was clicked: the owner looks for cameras again.
    void scanRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContinuityStatus status_;
    QStringList shownConditions_;
    QAbstractButton* lookAgain_;
    QAbstractButton* done_;
};
