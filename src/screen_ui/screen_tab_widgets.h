#pragma once

#include "ui/painting/adaptive_color.h"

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
// A title over a subtitle, the label block of every row; `subtitleOut`, if
// given, receives the subtitle's label.
QWidget* labelBlock(const QString& title, const QString& subtitle, double titlePixels, QFont::Weight titleWeight,
                    QLabel** subtitleOut = nullptr, QWidget* parent = nullptr);
// Draws the widget at an opacity (1 removes the effect).
void setOpacity(QWidget* widget, double opacity);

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
