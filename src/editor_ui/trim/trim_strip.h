#pragma once

#include "editor_ui/trim/trim_drag.h"
#include "editor_ui/trim/trim_geometry.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class EditorState;
class TrimThumbnailLoader;

// The film of a clip with two handles that choose the part to keep: frames
// of the clip in a row, dark shades over what is cut away, an accent frame
// around what is kept, and optionally a playhead line that takes no input.
// The start and end times are the editor state's trim times: the strip
// keeps no copy of them, redraws whenever they change and writes them while
// a handle is dragged, announcing each written time. It loads its frames
// itself, when first shown and again for each new file. A handle's hit
// margin reaches past the strip's own edges: a press there that no other
// widget takes reaches the strip through its ancestors.
class TrimStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kHandleWidth = 14;
    static constexpr double kStripHeight = 52;
    static constexpr double kRadius = 7;
    static constexpr double kShadeOpacity = 0.62;
    static constexpr double kFrameLine = 3;

    explicit TrimStrip(EditorState& state, QWidget* parent = nullptr);
    ~TrimStrip() override;

    QString url() const { return url_; }
    void setUrl(const QString& url);
    double duration() const;  // seconds; the editor state's
    void setDuration(double seconds);
    double start() const;  // the editor state's trim start
    void setStart(double seconds);
    double end() const;  // the editor state's trim end
    void setEnd(double seconds);
    std::optional<double> playhead() const { return playhead_; }
    void setPlayhead(std::optional<double> seconds);
    double handleWidth() const { return handleWidth_; }
    void setHandleWidth(double width);
    double stripHeight() const { return stripHeight_; }
    void setStripHeight(double height);

    // Where everything lies at the current width and times.
    TrimGeometry geometryNow() const;
    // The loaded frames, in time order; none until a load has finished.
    const std::vector<QImage>& thumbnails() const { return thumbnails_; }
    // The film's cells, one per frame across the whole width.
    std::vector<QRectF> cells() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A handle was dragged to this time, already written to the state.
    void scrubbed(double seconds);
    // The frames of the current file arrived (possibly none).
    void thumbnailsLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void startLoad();
    // Watches the ancestors for presses in the hit margin outside the strip.
    void watchAncestors();
    // Starts dragging the handle whose hit area holds `at` (strip
    // coordinates); false when none does.
    bool pressAt(QPointF at);
    void paintFilm(QPainter& painter, const TrimGeometry& g) const;
    void paintHandle(QPainter& painter, const QRectF& rect) const;

    EditorState& state_;
    QString url_;
    std::optional<double> playhead_;
    double handleWidth_ = kHandleWidth;
    double stripHeight_ = kStripHeight;
    std::vector<QImage> thumbnails_;
    TrimThumbnailLoader* loader_;
    bool shown_ = false;
    // The drag under way: which handle, from where.
    std::optional<TrimDrag::Handle> dragging_;
    QPointF pressAt_;
    TrimDrag drag_;
    // The drag began outside the strip, which then holds the mouse.
    bool grabbed_ = false;
    QList<QPointer<QWidget>> watched_;
};
