#pragma once

#include <QAbstractButton>

// The round pause button beside the shutter while recording: "pause.fill"
// while running, "play.fill" while paused.
class PauseButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSide = 46;

    explicit PauseButton(QWidget* parent = nullptr);

    void setPaused(bool paused);
    bool isPaused() const { return paused_; }
    // The symbol shown: "play.fill" while paused, else "pause.fill".
    QString symbol() const;

    QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool paused_ = false;
};
