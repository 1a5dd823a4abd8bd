#include "screen_ui/pinned_window_controller.h"

#include "core/app_preferences.h"
#include "platform/display_map.h"
#include "platform/x11_size_hints.h"
#include "screen_ui/pinned_shot.h"
#include "screen_ui/shot_panel_geometry.h"
#include "ui/floating_panel.h"
#include "ui/palette.h"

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
    AspectKeeper(QWidget* panel, QSize aspect) : QObject(panel), aspect_(aspect) { panel->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The toolkit writes its own hints while it shows or resizes the window,
        // after these events: the aspect goes back on a moment later.
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            QMetaObject::invokeMethod(
                this,
                [this, widget = QPointer<QWidget>(qobject_cast<QWidget*>(watched))] {
                    if (widget) X11SizeHints::keepAspect(widget->windowHandle(), aspect_);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QSize aspect_;
};

}  // namespace

PinnedWindowController::PinnedWindowController(AppPreferences& preferences, QObject* parent)
    : QObject(parent),
      pointer([] { return QCursor::pos(); }),
      openFile([](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }),
      preferences_(preferences) {}

PinnedWindowController::~PinnedWindowController() = default;

void PinnedWindowController::pin(const Screenshot::Shot& shot, ColorScheme scheme) {
    if (const auto found = panels_.find(shot.id); found != panels_.end()) {
        found->second.panel->show();
        found->second.panel->raise();
        return;
    }
    const QSizeF points = QSizeF(shot.image.size()) / std::max<qreal>(shot.image.devicePixelRatio(), 1);
    const QSize size = ShotPanelGeometry::pinSize(points);

    const QPointer<PinnedWindowController> self(this);
    const QUuid id = shot.id;
    PinnedShot::Actions actions;
    actions.close = [self, id] {
        if (self) self->close(id);
    };
    actions.open = [self, file = shot.url] {
        if (self && self->openFile) self->openFile(file);
    };
    actions.pinToggle = [self, id] {
        if (!self) return;
        FloatingPanel* panel = self->panel(id);
        if (!panel) return;
        panel->setLevel(panel->level() == FloatingPanel::Level::floating ? FloatingPanel::Level::normal
                                                                         : FloatingPanel::Level::floating);
    };

    FloatingPanel::Options options;
    options.level = FloatingPanel::Level::floating;
    options.cornerRadius = 10;
    auto panel = std::make_unique<FloatingPanel>(options);
    panel->setObjectName(QStringLiteral("pinnedShotPanel"));
    Palette::applyColorScheme(panel.get(), scheme);
    auto* column = new QVBoxLayout(panel.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new PinnedShot(shot, preferences_, std::move(actions), panel.get());
    column->addWidget(view);
    panel->resize(size);
    new AspectKeeper(panel.get(), size);

    const QPoint at = pointer ? pointer() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = DisplayMap::mainScreen();
    const std::optional<QRectF> visible =
        screen ? std::optional<QRectF>(QRectF(screen->availableGeometry())) : std::nullopt;
    const QPointF origin =
        ShotPanelGeometry::pinOrigin(QPointF(at), QSizeF(size), visible, static_cast<int>(panels_.size()));
    panel->move(origin.toPoint());

    FloatingPanel* shown = panel.get();
    panels_[id] = Pinned{std::move(panel), view, pinCount_++};
    shown->show();
    shown->raise();
}

void PinnedWindowController::close(const QUuid& id) {
    const auto found = panels_.find(id);
    if (found == panels_.end()) return;
    std::unique_ptr<FloatingPanel> panel = std::move(found->second.panel);
    panels_.erase(found);
    panel->hide();
    // The close button that got here is inside the panel: it goes once the click is over.
    panel.release()->deleteLater();
}

QList<QUuid> PinnedWindowController::pinnedShots() const {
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

PinnedShot* PinnedWindowController::view(const QUuid& id) const {
    const auto found = panels_.find(id);
    return found == panels_.end() ? nullptr : found->second.view;
}
