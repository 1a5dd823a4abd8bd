#include "camera_ui/bands/layer_cache.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

LayerCache::LayerCache(QWidget* layer) : QGraphicsEffect(layer), layer_(layer) {
    watch(layer);
    layer->setGraphicsEffect(this);
}

void LayerCache::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void LayerCache::invalidate() {
    stale_ = true;
    update();
}

void LayerCache::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) watch(child);
    }
}

bool LayerCache::isDrawn(const QObject* watched) const {
    for (const QObject* object = watched; object != layer_; object = object->parent()) {
        const auto* widget = qobject_cast<const QWidget*>(object);
        if (widget == nullptr || widget->isWindow()) return false;
    }
    return true;
}

bool LayerCache::eventFilter(QObject* watched, QEvent* event) {
    if (!isDrawn(watched)) {
        // A menu or popover of the group: only its own widgets are followed,
        // for a widget of the group that may be made inside it later.
        if (event->type() == QEvent::ChildAdded) {
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                watch(child);
        }
        return QGraphicsEffect::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType()) watch(child);
        stale_ = true;
        break;
    case QEvent::ChildRemoved:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LanguageChange:
    case QEvent::ActivationChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ApplicationFontChange:
        stale_ = true;
        break;
    default:
        break;
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void LayerCache::sourceChanged(ChangeFlags) { stale_ = true; }

void LayerCache::draw(QPainter* painter) {
    if (opacity_ <= 0) return;
    // Qt keeps a second reference to the last picture it made of the source
    // until the source or one of its widgets asks for a repaint; once that is
    // gone, the picture no longer shows the group as it is.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    if (stale_ || drawing_.isNull() || drawing_.isDetached() || drawing_.devicePixelRatio() != ratio) {
        drawing_ = sourcePixmap(Qt::LogicalCoordinates, &offset_, QGraphicsEffect::NoPad);
        stale_ = false;
    }
    if (drawing_.isNull()) return;
    const qreal before = painter->opacity();
    painter->setOpacity(before * opacity_);
    painter->drawPixmap(offset_, drawing_);
    painter->setOpacity(before);
}
