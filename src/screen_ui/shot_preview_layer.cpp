/*
 * Keeps one floating card for each listed screenshot and lays the cards out as a stack in the
 * chosen corner of a fixed-size area. Changes to the shot list or to the corner, stack or time
 * preference run sync(), which takes away cards whose shots are gone, makes missing ones, places
 * them all and ends by placing the chip. Moves, shows and hides of the cards and the notice come
 * back through eventFilter(), which repaints the shadows and recuts the panel's mask. A
 * see-through panel gets shadows and no mask, an opaque one a mask and no shadows.
 */
#include "screen_ui/shot_preview_layer.h"

#include "core/app_preferences.h"
#include "core/when_ready.h"
#include "screen/shot_examining.h"
#include "screen_ui/insight_chip.h"
#include "screen_ui/shot_notice_card.h"
#include "screen_ui/shot_panel_geometry.h"
#include "screen_ui/shot_preview.h"
#include "ui/sheets/floating_panel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace {

constexpr qreal kInset = 22;
constexpr qreal kChipDrop = 26;

}  // namespace

ShotPreviewLayer::ShotPreviewLayer(Screenshot& screenshot, AppPreferences& preferences, Hooks hooks, FloatingPanel& panel)
    : QWidget(&panel), screenshot_(screenshot), panel_(panel), preferences_(preferences), hooks_(std::move(hooks)) {
    setFixedSize(kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&screenshot_, &Screenshot::shotsChanged, this, [this] { sync(true); });
    connect(&preferences_, &AppPreferences::previewCornerChanged, this, [this] { sync(true); });
    connect(&preferences_, &AppPreferences::previewStackChanged, this, [this] { sync(true); });
    // A new preview time moves no card, so this pass places them without animation.
    connect(&preferences_, &AppPreferences::previewSecondsChanged, this, [this] { sync(false); });
    // Picks up shots that were listed before this layer existed.
    sync(false);
}

// Goes through the child widgets rather than cards_, because a card that is still fading out has
// left the map but keeps this object as its event filter.
ShotPreviewLayer::~ShotPreviewLayer() {
    // The cards go after this object's own members: they must not call back into it.
    for (ShotPreview* preview : findChildren<ShotPreview*>(Qt::FindDirectChildrenOnly)) preview->removeEventFilter(this);
    if (notice_) notice_->removeEventFilter(this);
}

ShotPreview* ShotPreviewLayer::card(const QUuid& id) const { return cards_.value(id); }

QList<ShotPreview*> ShotPreviewLayer::cards() const {
    QList<ShotPreview*> result;
    for (const QUuid& id : order_) {
        if (ShotPreview* preview = cards_.value(id)) result.append(preview);
    }
    return result;
}

// Builds the card and wires its buttons. The handlers hold their own copy of the shot or its file,
// so they work on after the list has changed.
ShotPreview* ShotPreviewLayer::makeCard(const Screenshot::Shot& shot) {
    const PreviewCorner corner = preferences_.previewCorner();
    auto* preview = new ShotPreview(shot, corner, preferences_.previewSeconds(), ShotPreview::kWidth, this);
    connect(preview, &ShotPreview::copyRequested, this, [shot] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // The clipboard takes ownership of this object, so it is not deleted here.
        auto* data = new QMimeData;
        data->setImageData(shot.image);
        clipboard->setMimeData(data);
    });
    connect(preview, &ShotPreview::saveRequested, this, [this, file = shot.url] {
        // Without a reveal hook "Save" does nothing more than the card's own confirmation.
        if (!hooks_.reveal) return;
        whenReady(hooks_.reveal(file), this, [this](const FileManagerReveal::Shown& shown) {
            if (shown) return;
            showNotice(tr("The folder could not be shown"), shown.error().errorDescription());
            Q_EMIT noticeCame();
        });
    });
    connect(preview, &ShotPreview::pinRequested, this, [this, shot] {
        screenshot_.pin(shot);
        screenshot_.dismiss(shot);
    });
    // A card that leaves after its shot was taken off the list finds nothing to dismiss.
    connect(preview, &ShotPreview::dismissRequested, this, [this, shot] { screenshot_.dismiss(shot); });
    preview->installEventFilter(this);
    return preview;
}

void ShotPreviewLayer::sync(bool animated) {
    const QList<Screenshot::Shot>& shots = screenshot_.shots();
    QList<QUuid> listed;
    for (const Screenshot::Shot& shot : shots) listed.append(shot.id);

    // Compares the previous order with the new list. A card whose shot is gone leaves the map at
    // once but stays a child widget while it fades, so card() and cards() no longer return it.
    for (const QUuid& id : order_) {
        if (listed.contains(id)) continue;
        if (ShotPreview* gone = cards_.take(id)) gone->takeAway();
    }
    order_ = listed;

    const PreviewCorner corner = preferences_.previewCorner();
    const PreviewStack stack = preferences_.previewStack();
    const QPointF base = stackBase();

    const int count = static_cast<int>(shots.size());
    for (int offset = 0; offset < count; ++offset) {
        const Screenshot::Shot& shot = shots.at(offset);
        // A reference into the hash, held to the end of this round: nothing called meanwhile may
        // insert into cards_. An id seen for the first time gets a null pointer here, which is
        // what isNew detects.
        QPointer<ShotPreview>& preview = cards_[shot.id];
        const bool isNew = !preview;
        if (isNew) preview = makeCard(shot);
        preview->setCorner(corner);
        preview->setSeconds(preferences_.previewSeconds());
        // The list runs oldest first while depth counts from the newest. With three shots, offset
        // 0 gets depth 2 and offset 2 gets depth 0, the front card.
        const ShotPanelGeometry::CardPlacement placement =
            ShotPanelGeometry::cardPlacement(corner, stack, count - 1 - offset);
        // A new card has no earlier placement to travel from, so it is put straight at its home.
        preview->place(base + placement.offset, placement.scale, animated && !isNew);
        preview->show();
        preview->raise();  // newest on top
    }
    if (notice_) {
        notice_->move(newestHome().toPoint());
        notice_->raise();
    }
    // Every way through placeChip() ends in updateShape(), so the mask is renewed even when there
    // is no chip to show.
    placeChip();
}

QPointF ShotPreviewLayer::newestHome() const {
    const PreviewCorner corner = preferences_.previewCorner();
    const PreviewStack stack = preferences_.previewStack();
    return stackBase() + ShotPanelGeometry::cardPlacement(corner, stack, 0).offset;
}

// Top-left corner of a full-size card set against the chosen corner, before any stack offset. In
// the 400 by 320 area the inset frame runs from 22 to 378 across and 22 to 298 down, and a card is
// 300 by 186. A bottom right corner therefore gives (78, 112), and centring both ways gives (50,
// 67).
QPointF ShotPreviewLayer::stackBase() const {
    const PreviewCorner corner = preferences_.previewCorner();
    const QRectF frame = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    const QSizeF cardSize(ShotPreview::kWidth, std::lround(ShotPreview::kWidth * 0.62));
    const Qt::Alignment align = ShotPanelGeometry::stackAlignment(corner);
    QPointF base;
    base.setX(align & Qt::AlignLeft    ? frame.left()
              : align & Qt::AlignRight ? frame.right() - cardSize.width()
                                       : frame.center().x() - cardSize.width() / 2);
    base.setY(align & Qt::AlignTop      ? frame.top()
              : align & Qt::AlignBottom ? frame.bottom() - cardSize.height()
                                        : frame.center().y() - cardSize.height() / 2);
    return base;
}

void ShotPreviewLayer::showNotice(const QString& summary, const QString& body) {
    if (notice_) {
        // Cut off first, so that the old notice can no longer clear notice_, which is about to
        // point to the new one, or announce noticeGone() for a notice that was replaced.
        notice_->disconnect(this);
        notice_->hide();
        notice_->deleteLater();
    }
    notice_ = new ShotNoticeCard(summary, body, preferences_.previewSeconds(), this);
    notice_->installEventFilter(this);
    connect(notice_, &ShotNoticeCard::dismissed, this, [this] {
        // Cleared before the shape is renewed, so the departing notice is left out of the mask
        // even if it is still visible.
        notice_ = nullptr;
        updateShape();
        Q_EMIT noticeGone();
    });
    notice_->move(newestHome().toPoint());
    notice_->show();
    notice_->raise();
    updateShape();
}

// Watches the cards and the notice, and passes every event on. The chip is not watched, which is
// why placeChip() renews the shape itself.
bool ShotPreviewLayer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        updateShape();
        update();  // the shadows follow the cards
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void ShotPreviewLayer::paintEvent(QPaintEvent*) {
    // Shadows need the desktop to show through; an opaque panel goes without.
    if (!panel_.isSeeThrough()) return;
    // Built at the first paint that needs it and reused for every card, since it is made for the
    // one full card size.
    if (!shadow_) {
        QPainterPath card;
        card.addRoundedRect(QRectF(0, 0, ShotPreview::kWidth, std::lround(ShotPreview::kWidth * 0.62)), 14, 14);
        shadow_.emplace(card, QColor(0, 0, 0, 97), 20, QPointF(0, 9));
    }
    QPainter painter(this);
    for (ShotPreview* preview : findChildren<ShotPreview*>(Qt::FindDirectChildrenOnly)) {
        if (!preview->isVisible() || preview->isLeaving() || preview->isTakenAway()) continue;
        painter.save();
        painter.translate(preview->pos());
        shadow_->paint(painter);
        painter.restore();
    }
}

// Cuts an opaque panel to the visible cards, chip and notice. Cards fading out count as long as
// they are visible, since the child widgets are searched and not cards_.
void ShotPreviewLayer::updateShape() {
    if (panel_.isSeeThrough()) return;
    const auto rounded = [](const QRect& frame) {
        QPainterPath path;
        path.addRoundedRect(QRectF(frame), 14, 14);
        return QRegion(path.toFillPolygon().toPolygon());
    };
    QRegion shape;
    for (ShotPreview* preview : findChildren<ShotPreview*>(Qt::FindDirectChildrenOnly)) {
        if (preview->isVisible()) shape += rounded(preview->geometry());
    }
    if (chip_ && chip_->isVisible()) shape += chip_->geometry();
    if (notice_ && notice_->isVisible()) shape += rounded(notice_->geometry());
    // The shape is gathered in this widget's coordinates, but the mask belongs to the panel.
    const QPoint offset = mapTo(&panel_, QPoint(0, 0));
    // With nothing visible, a single pixel stands in for an empty region.
    panel_.setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape.translated(offset));
}

void ShotPreviewLayer::setFindings(const QList<ShotFinding>& findings) {
    // Equal findings leave the present chip alone, so repeated reports do not make it vanish and
    // appear again.
    if (findings == findings_) return;
    findings_ = findings;
    dropChip();  // a chip's own button may have asked: it goes once its click is over
    placeChip();
}

void ShotPreviewLayer::dropChip() {
    if (!chip_) return;
    chip_->vanish();  // a chip's own button may have asked: it goes once its fade is over
    chip_ = nullptr;
}

void ShotPreviewLayer::placeChip() {
    ShotPreview* newest = order_.isEmpty() ? nullptr : cards_.value(order_.last());
    // Without a card to hang on, the chip is only hidden. It can be shown again when a card comes
    // and the first finding is still the same.
    if (findings_.isEmpty() || !newest) {
        if (chip_) chip_->hide();
        updateShape();
        return;
    }
    // A chip belongs to one finding. While that stays first the same chip is merely moved;
    // otherwise a new one replaces it.
    if (!chip_ || chip_->finding() != findings_.first()) {
        dropChip();
        chip_ = new InsightChip(findings_.first(), this);
        connect(chip_, &InsightChip::addRequested, this, [this](const ShotFinding& finding) {
            // Saved or not, the chip goes.
            if (ShotExamining* insight = screenshot_.insight()) {
                // The finding is used before the findings are cleared, because clearing them drops
                // the chip that sent it.
                insight->addToCalendar(finding.date, finding.title);
                insight->clearFindings();
            }
            setFindings({});
        });
        connect(chip_, &InsightChip::copyRequested, this, [](const QUrl& url) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(url.toString(QUrl::FullyEncoded));
        });
        connect(chip_, &InsightChip::openRequested, this, [this](const QUrl& url) {
            if (hooks_.open) hooks_.open(url);
        });
        chip_->appear();
    }
    // Centred on the newest card, hanging 26 points below its bottom edge.
    const QRect card(newest->home().toPoint(), newest->size());
    const QSize size = chip_->sizeHint().boundedTo(QSize(ShotPreview::kWidth, 100));
    chip_->resize(size);
    // QRect::bottom() is the last row inside the card, hence the 1. For a card whose lower edge is
    // at 208 and a chip 40 high, the chip's top is 208 + 26 - 40 = 194, so it overlaps the card by
    // 14.
    chip_->setBase(QPoint(card.center().x() - size.width() / 2,
                          static_cast<int>(card.bottom() + 1 + kChipDrop - size.height())));
    chip_->show();
    chip_->raise();
    updateShape();
}
