#pragma once

#include <QAbstractButton>
#include <QImage>

// The tray glyph's facing button: on a recessed capsule 46 × 24 points, the
// glyph's first frame 13 points high in the text ink (mirrored while it faces
// left; the walking figure in the accent when the frame is missing) beside a
// turn-round arrow in the accent.
class FacingButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize kSize{46, 24};

    explicit FacingButton(QWidget* parent = nullptr);

    // Shows `frame` (null: the walking figure), mirrored when `facingLeft`.
    void setGlyph(const QImage& frame, bool facingLeft);

    // The frame as drawn (mirrored or not); null while the figure stands in.
    const QImage& shownFrame() const { return shown_; }
    bool showsFallback() const { return shown_.isNull(); }

    QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage shown_;
};
