#pragma once

#include "ui/controls/capsule_button.h"
#include "ui/timing.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class AnimatedValue;

// A row of choices on a recessed capsule with a hairline edge: one
// CapsuleButton per choice (a title, a symbol before it, or both), the chosen one lit by an accent capsule with a
// soft glow that slides from the old choice to the new one. The owner lights
// a choice (setSelected); a click only announces it (chosen). A choice lit
// while its own click is being announced slides there on the chip spring;
// any other change of the lit choice shows at once.
class ChoiceCapsule : public QWidget {
    Q_OBJECT

public:
    // The chips at their own widths, or sharing the capsule's width equally.
    enum class Fit { hugging, filling };
    // On a recessed track of its own, the lit chip on the accent with a glow;
    // or on the glass of a bar it sits in, with no track, the lit chip raised
    // on the surface and its words in the accent (its chips glassSegments).
    enum class Look { recessed, onGlass };

    static constexpr int kInset = 2;
    static constexpr int kSpacing = 2;
    // On glass the chips stand as the bar's own parts do: no inset, 4 apart.
    static constexpr int kGlassSpacing = 4;
    static constexpr double kEdgeWidth = 0.6;
    // The highlight's spring, unless one of its own is set.
    static Timing timing() { return Timing::spring(0.25, 0.75); }

    // One chip: its title, and the symbol drawn before it (empty for none);
    // a chip with no title shows its symbol alone.
    struct Choice {
        QString title;
        QString symbol;
    };

    ChoiceCapsule(const QList<Choice>& choices, CapsuleButton::Size size, Fit fit, QWidget* parent = nullptr);
    ChoiceCapsule(const QList<Choice>& choices, CapsuleButton::Size size, Fit fit, Look look, QWidget* parent = nullptr);
    // Chips with titles only.
    ChoiceCapsule(const QStringList& labels, CapsuleButton::Size size, Fit fit, QWidget* parent = nullptr);

    QList<CapsuleButton*> chips() const { return chips_; }
    // The lit choice; -1 for none.
    int selected() const { return selected_; }
    // Lights a choice (-1 or out of range: none). A slide starts from where
    // the highlight is drawn now; from none it appears in place.
    void setSelected(int index);
    // Only the lit chip shows its title, the others their symbol alone.
    void setTitleOnlyWhenLit(bool only);
    // The spring the highlight slides on from one chip to the next.
    void setSlideTiming(const Timing& timing) { slideTiming_ = timing; }

    // Where the highlight is drawn now; empty while none is lit.
    QRectF highlightRect() const;
    bool isSliding() const;

Q_SIGNALS:
    // A chip was clicked (the lit one too).
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTitles();

    Look look_;
    QList<CapsuleButton*> chips_;
    QStringList titles_;
    bool titleOnlyWhenLit_ = false;
    int selected_ = -1;
    int clicked_ = -1;  // the chip whose click is being announced
    QRectF from_;
    AnimatedValue* slide_;
    Timing slideTiming_ = timing();
};
