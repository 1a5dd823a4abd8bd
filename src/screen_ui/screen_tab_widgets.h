#pragma once

#include "ui/adaptive_color.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

#include <vector>

// The small controls the screen tab is built of.
namespace ScreenTabWidgets {

// A label in the tab's type: `pixels` high, `weight`, one adaptive colour.
QLabel* text(const QString& text, double pixels, QFont::Weight weight, const AdaptiveColor& colour,
             QWidget* parent = nullptr);
// A section header ("RECORD", "OPTIONS"): small, heavy, spaced out, dim.
QLabel* header(const QString& text, QWidget* parent = nullptr);
// A hairline between rows, indented from the leading edge; named "divider".
QWidget* divider(int indent, const AdaptiveColor& colour, QWidget* parent = nullptr);
// A symbol drawn in one colour, `pixels` square.
QLabel* symbol(const QString& name, int pixels, const QColor& colour, QWidget* parent = nullptr);

}  // namespace ScreenTabWidgets

// A plain button whose whole rectangle takes the click and which draws
// nothing of its own: its children are its label.
class PlainRowButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainRowButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A painted on/off switch in the accent colour; its knob slides.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double position READ position WRITE setPosition)

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    double position() const { return position_; }
    void setPosition(double position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void follow();
    double position_ = 0;
    QPropertyAnimation slide_;
};

// The two-segment capsule switch between the whole screen and one window.
// The highlight slides to the chosen segment.
class TargetSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double thumb READ thumb WRITE setThumb)

public:
    explicit TargetSwitch(const QStringList& titles, QWidget* parent = nullptr);
    // The highlighted segment; -1 for none.
    int selected() const { return selected_; }
    void setSelected(int segment, bool animated);
    double thumb() const { return thumb_; }
    void setThumb(double thumb);
    QSize sizeHint() const override;
    QRect segmentRect(int segment) const;

Q_SIGNALS:
    void segmentClicked(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList titles_;
    int selected_ = -1;
    double thumb_ = 0;
    QPropertyAnimation slide_;
};

// The record glyph: a white ring with a red disc, a small rounded square
// while recording.
class RecordGlyph : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double morph READ morph WRITE setMorph)

public:
    explicit RecordGlyph(QWidget* parent = nullptr);
    void setRecording(bool recording);
    double morph() const { return morph_; }
    void setMorph(double morph);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double morph_ = 0;  // 0 idle, 1 recording
    QPropertyAnimation spring_;
};

// A small filled shape behind its children: a capsule or a circle in one
// adaptive colour (the shortcut hint, the close button's disc).
class FilledCapsule : public QWidget {
    Q_OBJECT

public:
    FilledCapsule(const AdaptiveColor& fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor fill_;
};

// A one-line label that, when short of room, keeps the end of its text and
// elides the start (a folder path keeps its last folders).
class HeadElidedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
