#include "screen_ui/preview_window_controller.h"

#include "core/app_preferences.h"
#include "platform/screen/display_map.h"
#include "platform/desktop/file_manager_reveal.h"
#include "screen/screenshot.h"
#include "screen_ui/shot_panel_geometry.h"
#include "ui/sheets/floating_panel.h"
#include "ui/painting/palette.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QScreen* screenUnder(QPoint pointer) {
    if (QScreen* screen = QGuiApplication::screenAt(pointer)) return screen;
    if (QScreen* main = DisplayMap::mainScreen()) return main;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

}  // namespace

PreviewWindowController::PreviewWindowController(Screenshot& screenshot, AppPreferences& preferences, Hooks hooks,
                                                 QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), screenshot_(screenshot), preferences_(preferences) {
    if (!hooks_.pointer) hooks_.pointer = [] { return QCursor::pos(); };
    if (!hooks_.cards.reveal) hooks_.cards.reveal = [](const QString& file) { return FileManagerReveal::reveal(file); };
    if (!hooks_.cards.open) hooks_.cards.open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Each list is handled on a later turn, in the order the lists came, each with its own list.
    const auto later = [this](const QList<Screenshot::Shot>& shots) {
        QMetaObject::invokeMethod(this, [this, shots] { follow(shots); }, Qt::QueuedConnection);
    };
    connect(&screenshot_, &Screenshot::shotsChanged, this, later);
    // No frame of a scrolling shot shows the cards: they keep off the screen
    // until its capture has ended.
    connect(&screenshot_, &Screenshot::takingScrollingShotChanged, this, [this, later](bool taking) {
        if (taking) {
            if (panel_) panel_->hide();
        } else {
            later(screenshot_.shots());
        }
    });
    // A notice no notification service showed takes the newest card's place.
    connect(&screenshot_, &Screenshot::noticeNotShown, this, [this](const QString& summary, const QString& body) {
        build();
        layer_->showNotice(summary, body);
        follow(screenshot_.shots());
    });
    later(screenshot_.shots());
}

PreviewWindowController::~PreviewWindowController() {
    // The layer keeps the panel's shape as its cards move, show and hide. A
    // panel being destroyed hides its children after it has stopped being a
    // panel, so the layer, which stops watching its cards as it goes, goes
    // first, while the panel is whole.
    delete layer_.data();
}

void PreviewWindowController::build() {
    if (panel_) return;
    FloatingPanel::Options options;
    options.level = FloatingPanel::Level::floating;
    options.session = hooks_.session;
    panel_ = std::make_unique<FloatingPanel>(options);
    panel_->setObjectName(QStringLiteral("shotPreviewPanel"));
    panel_->setFixedSize(ShotPreviewLayer::kSize);
    // The scheme of this moment stays with the panel.
    Palette::applyColorScheme(panel_.get(), preferences_.panelColorScheme());
    auto* column = new QVBoxLayout(panel_.get());
    column->setContentsMargins(0, 0, 0, 0);
    layer_ = new ShotPreviewLayer(screenshot_, preferences_, hooks_.cards, *panel_);
    connect(layer_, &ShotPreviewLayer::noticeGone, this, [this] { follow(screenshot_.shots()); });
    connect(layer_, &ShotPreviewLayer::noticeCame, this, [this] { follow(screenshot_.shots()); });
    column->addWidget(layer_);
}

void PreviewWindowController::follow(const QList<Screenshot::Shot>& shots) {
    const bool noticeUp = layer_ && layer_->notice();
    if ((shots.isEmpty() && !noticeUp) || screenshot_.isTakingScrollingShot()) {
        if (panel_) panel_->hide();
        return;
    }
    build();
    const QPoint at = hooks_.pointer();
    if (QScreen* screen = screenUnder(at)) {
        const PreviewCorner corner = preferences_.previewCorner();
        const QPointF origin =
            ShotPanelGeometry::previewOrigin(corner, QSizeF(panel_->size()), QRectF(screen->availableGeometry()));
        panel_->move(origin.toPoint());
    }
    panel_->show();
}
