#pragma once

#include "core/menu_bar_icon.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

// Shows the runner glyph on the tray item, still or cycling its frames every
// 0.1 s. Each look's frames are drawn once and kept; a tick only swaps the
// item's picture.
class MenuBarAnimator : public QObject {
    Q_OBJECT

public:
    struct Look {
        MenuBarIcon runner = MenuBarIcon::tamsel;
        bool recording = false;
        bool facingLeft = false;
        QString tint;  // "system", "accent" or "custom:<hex>": tells colours apart

        friend bool operator==(const Look&, const Look&) = default;
    };

    // One frame of a runner in a look; a null icon when none can be drawn.
    using Draw = std::function<QIcon(MenuBarIcon runner, int index, bool recording, bool facingLeft)>;
    // Puts the picture on the item; a null icon clears it.
    using Apply = std::function<void(const QIcon& icon)>;

    static constexpr int kTickMilliseconds = 100;

    MenuBarAnimator(Draw draw, Apply apply, QObject* parent = nullptr);
    ~MenuBarAnimator() override;

    // Shows the look: still (frame 0 of the look, the tick stopped) or
    // animated. A new runner starts again at its first frame; a change of
    // recording, facing or tint alone goes on from the current frame.
    void show(MenuBarIcon runner, bool recording, bool animating, bool facingLeft, const QString& tint);
    // Stops the tick; the look stays for the next show().
    void stop();
    // Forgets every drawn frame, for when the colours they were drawn in
    // changed (the desktop turned dark or light).
    void forgetDrawn();

    // One step of the animation; the timer calls it.
    void tick();

    bool isAnimating() const { return timer_ != nullptr; }
    int index() const { return index_; }
    const std::optional<Look>& look() const { return look_; }

private:
    const std::vector<QIcon>& frames(const Look& look);

    Draw draw_;
    Apply apply_;
    std::vector<std::pair<Look, std::vector<QIcon>>> rendered_;
    std::unique_ptr<QTimer> timer_;
    int index_ = 0;
    std::optional<Look> look_;
};
