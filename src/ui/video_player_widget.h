#pragma once

#include "media/movie_player.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

// A movie player's picture fitted on black, with its own controls along the
// foot: play/pause, a scrubber and the time. It never loads or empties the
// player: its owner does.
class VideoPlayerWidget final : public QWidget {
    Q_OBJECT

public:
    explicit VideoPlayerWidget(MoviePlayer& player, QWidget* parent = nullptr);

    MoviePlayer& player() const { return *player_; }
    QToolButton* playButton() const { return playButton_; }
    QSlider* scrubber() const { return scrubber_; }
    QLabel* timeLabel() const { return time_; }

    // "m:ss / m:ss"
    static QString timeText(qint64 positionMs, qint64 durationMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void togglePlay();
    void refreshControls();

    QPointer<MoviePlayer> player_;
    QToolButton* playButton_;
    QSlider* scrubber_;
    QLabel* time_;
    QTimer* tick_;
    bool scrubbing_ = false;
};
