#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

// A frameless panel floating above other windows that never activates and
// never takes the focus, shown on every desktop. It is see-through only where
// a compositing manager runs; without one it is an opaque shape with rounded
// corners.
class FloatingPanel : public QWidget {
    Q_OBJECT

public:
    // How high the panel floats: floating and status keep it above ordinary
    // windows (the window manager's "above" state); screenSaver bypasses the
    // window manager altogether (override-redirect), above everything.
    enum class Level { normal = 0, floating = 3, status = 25, screenSaver = 1000 };

    struct Options {
        Level level = Level::floating;
        bool allDesktops = true;     // sticky, on every desktop
        bool ignoresCycling = true;  // kept out of the taskbar and the pager
        qreal cornerRadius = 0;      // the opaque shape's corners without a compositor
        bool movableByBackground = false;
        bool passesClicksThrough = false;  // the pointer reaches whatever lies below
    };

    explicit FloatingPanel(const Options& options, QWidget* parent = nullptr);

    Level level() const { return options_.level; }
    // While shown, moves between normal, floating and status through the
    // window manager, without re-mapping; screenSaver is decided before the
    // panel is first shown and cannot be taken on or off while it shows.
    void setLevel(Level level);

    // Whether the panel's transparent pixels show what lies beneath.
    bool isSeeThrough() const { return seeThrough_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyFlags();
    void updateShape();

    Options options_;
    bool seeThrough_ = false;
    std::optional<QPoint> dragOffset_;  // while moved by hand
};
