/*
 * Keeps the panels of pinned shots, one for each shot id, from creation to disposal. pin builds a
 * panel around a PinnedShot, connects its signals back to the controller and places it by the
 * pointer and the number of panels already there; pinning the same shot again only brings its
 * panel forward. The map owns each panel until close takes it out. While standAside is in force,
 * new panels are created but stay hidden until it ends.
 */
#include "screen_ui/pinned_window_controller.h"

#include "core/app_preferences.h"
#include "platform/screen/display_map.h"
#include "platform/x11/x11_size_hints.h"
#include "screen_ui/pinned_shot.h"
#include "screen_ui/shot_panel_geometry.h"
#include "ui/sheets/floating_panel.h"
#include "ui/painting/palette.h"

#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keeps the window manager's aspect hint on the panel: the toolkit rewrites
// the size hints whenever the geometry changes.
class AspectKeeper final : public QObject {
public:
    // The panel is the parent and deletes the keeper, so the caller need not hold on to it.
    AspectKeeper(QWidget* panel, QSize aspect) : QObject(panel), aspect_(aspect) { panel->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The toolkit writes its own hints while it shows or resizes the window,
        // after these events: the aspect goes back on a moment later.
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            QMetaObject::invokeMethod(
                this,
                [this, widget = QPointer<QWidget>(qobject_cast<QWidget*>(watched))] {
                    // The panel may be gone by the time the queued call runs; the guarded pointer
                    // is null then.
                    if (widget) X11SizeHints::keepAspect(widget->windowHandle(), aspect_);
                },
                Qt::QueuedConnection);
        }
        // The event is only observed; returning true would keep it from the panel.
        return false;
    }

private:
    QSize aspect_;
};

}  // namespace

PinnedWindowController::PinnedWindowController(AppPreferences& preferences, Hooks hooks, QObject* parent)
    : QObject(parent), preferences_(preferences), hooks_(std::move(hooks)) {
    // Filling empty hooks here lets the rest of the class call them without a check.
    if (!hooks_.pointer) hooks_.pointer = [] { return QCursor::pos(); };
    if (!hooks_.openFile) {
        hooks_.openFile = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    }
}

PinnedWindowController::~PinnedWindowController() = default;

void PinnedWindowController::pin(const Screenshot::Shot& shot, ColorScheme scheme) {
    if (const auto found = panels_.find(shot.id); found != panels_.end()) {
        // The panel stays hidden for now; the end of standing aside shows it with the others.
        if (aside_) return;
        found->second.panel->show();
        found->second.panel->raise();
        return;
    }
    // From pixels to points: 2000 by 1000 pixels at a ratio of 2 are 1000 by 500 points. The lower
    // bound of 1 also rules out a division by zero.
    const QSizeF points = QSizeF(shot.image.size()) / std::max<qreal>(shot.image.devicePixelRatio(), 1);
    const QSize size = ShotPanelGeometry::pinSize(points);

    const QUuid id = shot.id;

    FloatingPanel::Options options;
    options.level = FloatingPanel::Level::floating;
    options.cornerRadius = 10;
    options.session = hooks_.session;
    auto panel = std::make_unique<FloatingPanel>(options);
    panel->setObjectName(QStringLiteral("pinnedShotPanel"));
    Palette::applyColorScheme(panel.get(), scheme);
    auto* column = new QVBoxLayout(panel.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new PinnedShot(shot, preferences_, panel.get());
    connect(view, &PinnedShot::closeRequested, this, [this, id] { close(id); });
    connect(view, &PinnedShot::openRequested, this, [this, file = shot.url] { hooks_.openFile(file); });
    connect(view, &PinnedShot::pinToggleRequested, this, [this, id] {
        // Looked up by id at the press, so the connection holds no panel pointer that could
        // outlive its panel.
        FloatingPanel* panel = this->panel(id);
        if (!panel) return;
        panel->setLevel(panel->level() == FloatingPanel::Level::floating ? FloatingPanel::Level::normal
                                                                         : FloatingPanel::Level::floating);
    });
    column->addWidget(view);
    panel->resize(size);
    new AspectKeeper(panel.get(), size);

    const QPoint at = hooks_.pointer();
    QScreen* screen = QGuiApplication::screenAt(at);
    // The pointer can lie outside all screens. If there is no main screen either, the origin is
    // worked out without a visible area.
    if (!screen) screen = DisplayMap::mainScreen();
    const std::optional<QRectF> visible =
        screen ? std::optional<QRectF>(QRectF(screen->availableGeometry())) : std::nullopt;
    // The count is taken before the new panel is added, so the first pin passes 0 and the third,
    // with both others still open, passes 2.
    const QPointF origin =
        ShotPanelGeometry::pinOrigin(QPointF(at), QSizeF(size), visible, static_cast<int>(panels_.size()));
    panel->move(origin.toPoint());

    // The next line moves the owning pointer into the map and leaves panel null, so showing needs
    // this plain one.
    FloatingPanel* shown = panel.get();
    // The order number only goes up and is not given out again after a close, so a later pin sorts
    // behind the earlier ones.
    panels_[id] = Pinned{std::move(panel), view, pinCount_++};
    if (aside_) return;
    shown->show();
    shown->raise();
}

void PinnedWindowController::standAside(bool aside) {
    if (aside_ == aside) return;
    aside_ = aside;
    for (const auto& [id, pinned] : panels_) pinned.panel->setVisible(!aside);
}

void PinnedWindowController::close(const QUuid& id) {
    const auto found = panels_.find(id);
    if (found == panels_.end()) return;
    // Ownership is taken out first, because erasing the entry would otherwise destroy the panel on
    // the spot. With the entry gone before the hide, a lookup made meanwhile finds nothing.
    std::unique_ptr<FloatingPanel> panel = std::move(found->second.panel);
    panels_.erase(found);
    panel->hide();
    // The close button that got here is inside the panel: it goes once the click is over.
    panel.release()->deleteLater();
}

QList<QUuid> PinnedWindowController::pinnedShots() const {
    // Sorted by order number, oldest pin first: with pins 0, 1 and 2, closing 1 leaves 0 and 2 in
    // that order.
    std::vector<std::pair<int, QUuid>> ordered;
    for (const auto& [id, pinned] : panels_) ordered.emplace_back(pinned.order, id);
    std::sort(ordered.begin(), ordered.end());
    QList<QUuid> result;
    for (const auto& entry : ordered) result.append(entry.second);
    return result;
}

FloatingPanel* PinnedWindowController::panel(const QUuid& id) const {
    const auto found = panels_.find(id);
    return found == panels_.end() ? nullptr : found->second.panel.get();
}

// The panel owns the view as its child, so the pointer is good only until that panel is deleted.
PinnedShot* PinnedWindowController::view(const QUuid& id) const {
    const auto found = panels_.find(id);
    return found == panels_.end() ? nullptr : found->second.view;
}
