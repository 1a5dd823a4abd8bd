#pragma once

#include "core/hotkeys.h"
#include "ui/controls/capsule_button.h"

#include <QWidget>

// The small control that shows one system-wide shortcut's combination and
// records a new one: a click on the capsule starts recording, the next key
// pressed with Ctrl, Alt or Super (or with Shift alone, for a key that types
// nothing) becomes the action's combination. Escape cancels; Backspace
// restores the default. While recording, every key press that reaches the
// application is consumed here, so no text field, menu or shortcut sees it,
// and the system-wide shortcuts are suspended, so that their own
// combinations can be recorded too.
class ShortcutField : public QWidget {
    Q_OBJECT

public:
    ShortcutField(Hotkeys& hotkeys, Hotkeys::Action action, QWidget* parent = nullptr);
    ~ShortcutField() override;

    Hotkeys::Action action() const { return action_; }
    bool isRecording() const { return recording_; }
    // What the capsule says: "Press keys…" while recording, else what the
    // desktop bound where it binds the shortcuts itself, else the stored
    // combination (or the default).
    QString text() const;
    // Puts the action back on its default; shown only while a key code is
    // stored and nothing is being recorded.
    CapsuleButton* resetButton() const { return reset_; }
    // The capsule's rectangle, which takes the clicks.
    QRect capsuleRect() const;

    void start();
    void stop();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The action's stored combination changed (after recording has ended).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void keyPressed(const QKeyEvent& key);
    void restoreDefault();
    void refresh();

    Hotkeys& hotkeys_;
    const Hotkeys::Action action_;
    bool recording_ = false;
    bool filtering_ = false;
    QString display_;
    CapsuleButton* reset_;
};
