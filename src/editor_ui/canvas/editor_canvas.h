#pragma once

#include "core/gallery_item.h"

#include <QRectF>
#include <QWidget>

class CropGrid;
class EditorState;
class MoviePlayer;
class QLabel;
class QProgressBar;
class ThinkingDots;
class VideoPlayerWidget;

// The editor's picture area on black: the playing clip (graded, and played
// inside the trim), or the photo preview
// fitted with a margin (the crop grid over it while a crop preset is
// chosen), or the busy dots while there is no preview; over it the
// "Working…" box while a job runs and the message at its foot.
class EditorCanvas final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInset = 14;

    EditorCanvas(EditorState& state, const GalleryItem& item, QWidget* parent = nullptr);
    ~EditorCanvas() override;

    // The clip the player is to play: the item while the original is asked
    // for, else the cleaned file when there is one, else the item.
    QString chosenClip() const;
    // Where the preview is drawn: fitted into the canvas less the inset,
    // centred; empty without a preview.
    QRectF pictureRect() const;

    MoviePlayer* player() const { return player_; }
    VideoPlayerWidget* playerView() const { return playerView_; }
    CropGrid* grid() const { return grid_; }
    ThinkingDots* dots() const { return dots_; }
    QWidget* workingBox() const { return working_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* messageLabel() const { return message_; }

Q_SIGNALS:
    // The player was handed a file, paused at its start.
    void clipLoaded(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadChosenClip();
    // Playback stays inside the trim: a play outside it starts at its
    // start, and a play reaching its end pauses there.
    void keepPlaybackInsideTheTrim();
    void showPreview();
    void showWorking(bool working);
    void showMessage(const std::optional<QString>& message);
    void placeOverlays();

    EditorState& state_;
    GalleryItem item_;
    MoviePlayer* player_ = nullptr;
    VideoPlayerWidget* playerView_ = nullptr;
    CropGrid* grid_ = nullptr;
    ThinkingDots* dots_ = nullptr;
    QWidget* working_;
    QProgressBar* progressBar_;
    QLabel* message_;
    bool shownOnce_ = false;
};
