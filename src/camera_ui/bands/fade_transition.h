#pragma once

#include "ui/timing.h"

#include <QObject>
#include <QPointer>

class AnimatedValue;
class QGraphicsOpacityEffect;
class QWidget;

// Brings a widget in and out with an opacity transition: shown at once and
// faded in, or faded out and then hidden. The widget counts as present from
// the moment it is asked in until it is asked out; a widget on its way out
// takes no clicks. Another graphics effect set on the widget later replaces
// (and deletes) the fade's own; from then on only the showing and hiding is
// done.
class FadeTransition : public QObject {
    Q_OBJECT

public:
    enum class Start { present, absent };

    // Starts present (shown, opaque) or absent (hidden) without a transition.
    FadeTransition(QWidget* widget, Start start);

    void setPresent(bool present, const Timing& timing);
    bool isPresent() const { return present_; }

private:
    void apply(double opacity);

    QPointer<QWidget> widget_;
    QPointer<QGraphicsOpacityEffect> effect_;
    AnimatedValue* opacity_;
    bool present_;
    bool clickThrough_;  // the widget's own setting, kept while it is present
};
