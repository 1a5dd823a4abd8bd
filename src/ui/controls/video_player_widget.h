#pragma once

#include "media/movies/movie_player.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

// A movie player's picture fitted on black, with its own controls along the
// foot: play/pause, a scrubber in the accent and the time. It never loads or
// empties the player: its owner does.
class VideoPlayerWidget final : public QWidget {
    Q_OBJECT

public:
    // Changes each frame as it is drawn, given the frame already fitted to
    // the widget (an editor's grade); it may crop or turn it.
    using Look = std::function<QImage(const QImage& fitted)>;

    explicit VideoPlayerWidget(MoviePlayer& player, QWidget* parent = nullptr);
    VideoPlayerWidget(MoviePlayer& player, Look look, QWidget* parent = nullptr);

    MoviePlayer& player() const { return *player_; }
    QToolButton* playButton() const { return playButton_; }
    QSlider* scrubber() const { return scrubber_; }
    QLabel* timeLabel() const { return time_; }
    // The bar along the foot that holds the controls.
    QWidget* controlBar() const { return bar_; }

    // The movie's whole length as its owner knows it, in seconds (the
    // editor's reading of the clip); none: the player's own reading, which
    // for a movie written in fragments is known exactly only once it has
    // been read through. The clock and the scrubber end there.
    void setLength(std::optional<double> seconds);

    // "m:ss / m:ss", each to the nearest second (clockText).
    static QString timeText(qint64 positionMs, qint64 durationMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void togglePlay();
    void refreshControls();
    void tintScrubber();

    QPointer<MoviePlayer> player_;
    Look look_;
    QToolButton* playButton_;
    QSlider* scrubber_;
    QLabel* time_;
    QWidget* bar_;
    QTimer* tick_;
    std::optional<double> length_;
    bool scrubbing_ = false;
};
