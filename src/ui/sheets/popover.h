#pragma once

#include "ui/sheets/window_session.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class QPainterPath;
class QVBoxLayout;

// A small glass bubble of a fixed width attached to an anchor widget, with
// its arrow pointing at the anchor's middle, below or above it: a popup of
// the anchor's window (its transient parent), placed against that window. It
// is kept inside the available geometry of the anchor's screen where the
// application knows where its windows are (X11); on Wayland the compositor
// keeps it on the screen. Its maker says which session it is in.
//
// Two ways it goes away:
// - clickOutside: a Qt::Popup; a click anywhere outside it closes it (that
//   click goes no further);
// - byOwner: a window that takes no input and never grabs the pointer, for
//   content shown while the pointer rests on the anchor; the owner closes it.
// Either way it closes when its anchor is hidden or goes away, and every
// close, whoever caused it, announces closed() once.
class Popover : public QWidget {
    Q_OBJECT

public:
    enum class Side { below, above };
    enum class Dismissal { clickOutside, byOwner };

    static constexpr double kArrowWidth = 18;
    static constexpr double kArrowHeight = 8;
    static constexpr double kCornerRadius = 12;
    static constexpr int kScreenMargin = 4;

    // Owned by the anchor.
    Popover(QWidget* anchor, Side side, int width, WindowSession session,
            Dismissal dismissal = Dismissal::clickOutside);

    Side side() const { return side_; }
    // The content, placed under the popover's own margins (the arrow's room);
    // the popover takes it over.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    bool isOpen() const { return isVisible(); }
    void open();

    // Where a popover of this size goes for an anchor (both in global
    // coordinates) inside the available area: centred on the anchor's middle,
    // on the given side, moved inside the area; and where along its top or
    // bottom edge its arrow points, measured from its left edge.
    struct Placement {
        QRect frame;
        double arrowX;
    };
    static Placement place(const QRect& anchor, QSize size, Side side, const QRect& available);

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPainterPath bubble() const;
    void reposition();

    QPointer<QWidget> anchor_;
    Side side_;
    const WindowSession session_;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_;
    double arrowX_;
};
