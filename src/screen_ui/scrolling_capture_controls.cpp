/*
 * Lays out and paints the inside of the scrolling capture panel: a header with the frame count, a
 * preview of the stitch with a hint over it, and the Cancel and Done buttons. It keeps no capture
 * state of its own. Three signals of the capture lead to refresh(), which reads count, image and
 * hint afresh and updates the child widgets. The buttons only emit doneRequested and
 * cancelRequested, leaving the owner to act. steadyArea() relies on this layout, with the button
 * row below the preview, to name a part of the panel that stays the same while frames arrive.
 */
#include "screen_ui/scrolling_capture_controls.h"

#include "screen/scrolling_capturing.h"
#include "screen_ui/shot_painting.h"
#include "screen_ui/shot_panel_geometry.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/plate_label.h"
#include "ui/painting/adaptive_color.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

// The stitch so far, fitted into a fixed box, or "Nothing yet".
class ScrollingCaptureControls::Preview : public QWidget {
public:
    explicit Preview(QWidget* parent) : QWidget(parent) { setFixedSize(kPreviewSize); }

    void setImage(const QImage& image) {
        // QImage shares its data implicitly, so keeping one copies no pixels until either side
        // writes to it.
        image_ = image;
        update();
    }
    bool empty() const { return image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = rect();
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        // Painted in both cases, since a fitted image usually leaves part of the box bare.
        painter.fillPath(shape, Palette::recess().in(this));
        if (image_.isNull()) {
            painter.setFont(ShotPainting::font(10.5));
            painter.setPen(Palette::dim().in(this));
            painter.drawText(box, Qt::AlignCenter, ScrollingCaptureControls::tr("Nothing yet"));
        } else {
            // The whole stitch stays in view, so it narrows as it grows: in a box of 200 by 150,
            // an image of 800 by 1600 would be drawn 75 by 150.
            const QSizeF fitted = QSizeF(image_.size() / image_.devicePixelRatio()).scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                                fitted.width(), fitted.height());
            QPainterPath clip;
            clip.addRoundedRect(target, 8, 8);
            // The clip has to be undone before the outline is drawn, or the outline would show
            // only where the image is.
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(target, image_);
            painter.restore();
        }
        painter.setPen(QPen(Palette::hairline().in(this), 0.6));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the whole stroke falls inside the widget.
        painter.drawRoundedRect(box.adjusted(0.3, 0.3, -0.3, -0.3), 8, 8);
    }

private:
    QImage image_;
};

ScrollingCaptureControls::ScrollingCaptureControls(ScrollingCapturing& scrolling, QWidget* parent)
    : QWidget(parent), scrolling_(scrolling) {
    // paintEvent draws a rounded sheet and leaves the corners bare, so what lies beneath must show
    // through there.
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(11);

    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    auto* dot = new QWidget(this);
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(Palette::recording().name()));
    header->addWidget(dot);
    auto* title = new QLabel(tr("Scroll the page"), this);
    title->setFont(ShotPainting::font(12, QFont::DemiBold));
    setInk(title, Palette::chrome().in(this));
    header->addWidget(title);
    header->addStretch(1);
    header->addSpacing(10);
    count_ = new QLabel(this);
    QFont mono = ShotPainting::font(10.5);
    // The hint steers font matching where no family called monospace is found. Digits of equal
    // width keep the count from shifting as it changes.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    count_->setFont(mono);
    setInk(count_, Palette::dim().in(this));
    header->addWidget(count_);
    column->addLayout(header);

    preview_ = new Preview(this);
    column->addWidget(preview_, 0, Qt::AlignHCenter);
    // Over the foot of the preview, a dark plate in either appearance.
    hint_ = new PlateLabel({.fill = QColor(20, 20, 22, 225),
                            .ink = adaptive(Qt::white, Qt::white),
                            .radius = 8,
                            .padding = QMargins(8, 4, 8, 4)},
                           preview_);
    hint_->setObjectName(QStringLiteral("scrollingCaptureHint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setFont(ShotPainting::font(11, QFont::DemiBold));
    // A child of the preview and in no layout, so refresh() has to size and place it each time it
    // is shown.
    hint_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    cancel_ = new CapsuleButton(tr("Cancel"), CapsuleButton::Style::raised, CapsuleButton::Size::medium, this);
    cancel_->setFont(ShotPainting::font(11.5));
    done_ = new CapsuleButton(tr("Done"), CapsuleButton::Style::accent, CapsuleButton::Size::medium, this);
    done_->setFont(ShotPainting::font(11.5, QFont::DemiBold));
    done_->setGraphicsEffect(new QGraphicsOpacityEffect(done_));
    // Without focus the buttons do not take the keyboard on a click, so a later Space does not
    // press one of them.
    for (CapsuleButton* button : {cancel_, done_}) button->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(cancel_);
    buttons->addWidget(done_, 1);
    column->addLayout(buttons);
    connect(done_, &QAbstractButton::clicked, this, &ScrollingCaptureControls::doneRequested);
    connect(cancel_, &QAbstractButton::clicked, this, &ScrollingCaptureControls::cancelRequested);

    // Fixed, so the panel keeps its size while the capture grows: the design's
    // width, or what the header needs in this desktop's font.
    count_->setText(ShotPanelGeometry::frameCountText(88));
    // Measured while the sample text for 88 frames stands in the label, so the header has room for
    // a count of two digits. The refresh() at the end of the constructor puts the real count in
    // its place.
    setFixedWidth(std::max(kWidth, sizeHint().width()));

    connect(&scrolling_, &ScrollingCapturing::frameCountChanged, this, &ScrollingCaptureControls::refresh);
    connect(&scrolling_, &ScrollingCapturing::stitchedChanged, this, &ScrollingCaptureControls::refresh);
    connect(&scrolling_, &ScrollingCapturing::hintChanged, this, &ScrollingCaptureControls::refresh);
    // Has to come last, as it touches the labels, the preview and the effect of Done created
    // above. It also sets the starting state, with Done disabled while there are no frames.
    refresh();
}

// isHidden() tells whether the hint itself was hidden, so its text is reported even while the
// panel around it is not yet on screen.
QString ScrollingCaptureControls::hintText() const { return hint_->isHidden() ? QString() : hint_->text(); }

// The strip below the preview, holding the button row. The header and preview are left out because
// they change with the capture; within the strip, refresh() changes only Done, whose look switches
// when the count leaves or returns to zero.
QRect ScrollingCaptureControls::steadyArea() const {
    // Clear of the corners' curve and of the edge's antialiased stroke,
    // which show what lies beneath the panel.
    constexpr int kCorner = 16;
    constexpr int kEdge = 3;
    // QRect::bottom() is the last row inside the preview, so the strip starts two clear rows below
    // it.
    const int top = preview_->geometry().bottom() + kEdge;
    // In a widget of 240 by 300 whose preview ends at row 220, this is x 16, y 223, width 208 and
    // height 74; its last row is 296, leaving three rows at the foot.
    return QRect(kCorner, top, width() - 2 * kCorner, height() - kEdge - top);
}

QString ScrollingCaptureControls::frameCountText() const { return count_->text(); }

bool ScrollingCaptureControls::showsPlaceholder() const { return preview_->empty(); }

// Sets everything from the capture's present state, so it does not matter which signal called it,
// in what order they come or whether one repeats.
void ScrollingCaptureControls::refresh() {
    const int frames = scrolling_.frameCount();
    count_->setText(ShotPanelGeometry::frameCountText(frames));
    preview_->setImage(scrolling_.stitchedImage());
    done_->setEnabled(frames > 0);
    // The cast is unchecked and relies on the opacity effect the constructor gave Done. Removing
    // that effect or installing another kind on the button would break this line.
    static_cast<QGraphicsOpacityEffect*>(done_->graphicsEffect())->setOpacity(frames > 0 ? 1.0 : 0.5);
    switch (scrolling_.hint()) {
    case ScrollHint::none:
        hint_->hide();
        break;
    case ScrollHint::scrollSlower:
        hint_->setText(tr("Scroll more slowly"));
        // Must precede the move, which centres the hint by its new size: a hint 120 wide in a
        // preview 200 wide lands at x 40, with 8 free below it.
        hint_->adjustSize();
        hint_->move((preview_->width() - hint_->width()) / 2, preview_->height() - hint_->height() - 8);
        hint_->show();
        break;
    }
}

void ScrollingCaptureControls::mousePressEvent(QMouseEvent* event) {
    // A click gives the bar the keys, so that Esc reaches it; the press goes
    // on to the panel, which moves by its background.
    window()->activateWindow();
    event->ignore();
}

void ScrollingCaptureControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width, which keeps the outline inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    painter.setBrush(Palette::sheet().in(this));
    painter.setPen(QPen(Palette::hairline().in(this), 0.8));
    // The radius equals the cornerRadius ScrollingCaptureBar gives the panel, and kCorner in
    // steadyArea() has to stay beyond it; change the three together.
    painter.drawRoundedRect(shape, 15, 15);
}
