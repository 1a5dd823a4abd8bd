/*
 * Turns mouse and key events over one screen into a picked rectangle and paints the pick as it
 * stands. The handlers pass positions to the model, which holds the state of the pick; a press, a
 * release or Escape yields an outcome that act() turns into the pickEnded signal, the options menu
 * or a plain repaint. paintEvent reads that state back, so whatever changes the model while the
 * pick goes on has to ask for an update().
 */
#include "screen_ui/region_overlay.h"

#include "core/app_preferences.h"
#include "ui/painting/palette.h"

#include <QAction>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace {

// Black or white, whichever reads better on `fill`.
QColor inkOn(const QColor& fill) {
    // Equal ratios choose black.
    return Palette::contrastRatio(Qt::black, fill) >= Palette::contrastRatio(Qt::white, fill) ? QColor(Qt::black)
                                                                                              : QColor(Qt::white);
}

// Sizes in points of the overlay, which are Qt's logical pixels: a Qt
// point size would be a third larger (96 against 72 per inch), and "Cancel"
// and "Options" would spill out of their buttons.
QFont readoutFont() {
    // With a fixed-width font, the measured text, and so the size given for its box, stays the
    // same while digits change but their number does not.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont labelFont() {
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The text is inset by 8 at each side and 4 above and below, so the box must exceed it by 16 and
// 8: text of 60 by 13 needs at least 76 by 21.
void drawReadout(QPainter& painter, const QRectF& box, const QString& text) {
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    painter.fillPath(path, QColor(0, 0, 0, qRound(0.75 * 255)));
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void drawLabel(QPainter& painter, const QString& text, const QRectF& rect, const QColor& fill, const QColor& ink) {
    QPainterPath path;
    path.addRoundedRect(rect, 12, 12);
    painter.fillPath(path, fill);
    painter.setPen(ink);
    painter.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace

QCursor alignedCrosshair(qreal scale) {
    // At a scale of 1.5 the image is 38 pixels square (37.5 rounded up). The device pixel ratio,
    // set before the painter opens, lets the drawing below stay in points.
    QPixmap image(QSize(qRound(25 * scale), qRound(25 * scale)));
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath lines;
    // A line centred on 12.5 with width 1 covers 12 to 13, the cell that starts at the hot spot.
    lines.moveTo(12.5, 0);
    lines.lineTo(12.5, 25);
    lines.moveTo(0, 12.5);
    lines.lineTo(25, 12.5);
    // The wide dark stroke goes first: it spans 11 to 14, and the white one on top leaves a dark
    // edge of one point on both sides, which keeps the cross visible on light content.
    painter.strokePath(lines, QPen(QColor(0, 0, 0, qRound(0.55 * 255)), 3));
    painter.strokePath(lines, QPen(Qt::white, 1));
    // Painting transparent colour in the normal mode would change nothing; Clear erases the
    // strokes already drawn, from 10.5 to 14.5 both ways.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(QRectF(10.5, 10.5, 4, 4), Qt::transparent);
    painter.end();
    // The xcb platform hands the hot spot to the server as it is, in the
    // image's pixels: (12, 12) in points is (12, 12) times the scale.
    return QCursor(image, qRound(12 * scale), qRound(12 * scale));
}

// The model's bounds start at (0, 0) while the window takes the screen's place on the desktop. For
// a screen of 1280 by 1024 at (1920, 0), the model works in (0, 0, 1280, 1024), so event positions
// need no conversion.
RegionOverlay::RegionOverlay(QScreen* screen, const RegionPicking::Confirmation& confirmation,
                             std::optional<QImage> still, AppPreferences& preferences, bool canHideIcons,
                             WindowSession session)
    : FloatingPanel({.level = Level::screenSaver,
                     .allDesktops = true,
                     .ignoresCycling = false,
                     .cornerRadius = 0,
                     .movableByBackground = false,
                     .takesKeys = true,
                     .session = session}),
      screen_(screen),
      still_(std::move(still)),
      preferences_(preferences),
      canHideIcons_(canHideIcons),
      model_(QRectF(QPointF(0, 0), screen->geometry().size()), confirmation) {
    // Without tracking, Qt sends moves only while a button is down, and hover() would not be
    // reached.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setScreen(screen);
    setGeometry(screen->geometry());
    setCursor(alignedCrosshair(screen->devicePixelRatio()));
}

RegionOverlay::~RegionOverlay() {
    // Another overlay may hold the keyboard, and its grab must survive this one's end.
    if (QWidget::keyboardGrabber() == this) releaseKeyboard();
}

void RegionOverlay::act(const RegionSelectionModel::Outcome& outcome) {
    using Kind = RegionSelectionModel::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::none: break;
    case Kind::finish:
        // RegionPicker answers this signal at once by hiding its overlays and scheduling their
        // deletion, so nothing more is done here once it returns.
        Q_EMIT pickEnded(outcome.rect);
        return;
    case Kind::cancel:
        Q_EMIT pickEnded(std::nullopt);
        return;
    case Kind::options: {
        QMenu* menu = makeOptionsMenu(preferences_, canHideIcons_, this);
        // A new menu is made for each opening, with check marks read from the preferences at that
        // moment, so the closed one is disposed of.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Qt hands every key to the keyboard grabber before an open menu:
        // while an overlay holds it, Escape or the arrow keys meant for the
        // menu would reach that overlay, and Escape would cancel the pick.
        // The menu has the keyboard while it shows; this overlay, under the
        // pointer, takes it back when the menu closes so that Escape cancels
        // the pick again.
        if (QWidget* grabber = QWidget::keyboardGrabber()) grabber->releaseKeyboard();
        // The visibility check matters when the pick ends while the menu is open: a hidden overlay
        // must not seize the keyboard again.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            if (isVisible()) grabKeyboard();
        });
        // popup() returns at once, unlike exec(), so the update below runs while the menu is still
        // open.
        menu->popup(mapToGlobal(outcome.anchor.toPoint()));
        break;
    }
    }
    update();
}

QMenu* RegionOverlay::makeOptionsMenu(AppPreferences& preferences, bool canHideIcons, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The handler refers to the preferences object itself, which must outlive the menu. It listens
    // to triggered, which setChecked() does not emit, so building the menu writes no setting.
    const auto toggle = [menu, &preferences](const QString& title, bool on, void (AppPreferences::*setter)(bool)) {
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(on);
        QObject::connect(action, &QAction::triggered, menu,
                         [&preferences, setter](bool checked) { (preferences.*setter)(checked); });
    };
    menu->addSection(QStringLiteral("After the capture"));
    toggle(QStringLiteral("Copy to the clipboard"), preferences.screenshotCopiesToClipboard(),
           &AppPreferences::setScreenshotCopiesToClipboard);
    toggle(QStringLiteral("Add to Photos"), preferences.screenshotsGoToPhotos(),
           &AppPreferences::setScreenshotsGoToPhotos);
    menu->addSection(QStringLiteral("While choosing"));
    toggle(QStringLiteral("Freeze the screen"), preferences.freezesScreenForRegion(),
           &AppPreferences::setFreezesScreenForRegion);
    menu->addSection(QStringLiteral("For recordings"));
    // Has to stay the last action added before setEnabled() below, which finds it by that
    // position.
    toggle(QStringLiteral("Hide desktop icons"), preferences.hidesDesktopIcons(), &AppPreferences::setHidesDesktopIcons);
    // The setting stays as stored, but a desktop without a way to hide its
    // icons is promised nothing.
    menu->actions().constLast()->setEnabled(canHideIcons);
    toggle(QStringLiteral("Silence notifications"), preferences.silencesDuringRecording(),
           &AppPreferences::setSilencesDuringRecording);
    return menu;
}

void RegionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    act(model_.press(event->position()));
}

void RegionOverlay::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no single button that caused it, so the buttons held down are what tell
    // a drag from a hover.
    if (event->buttons() & Qt::LeftButton) {
        model_.drag(event->position());
    } else {
        model_.hover(event->position());
    }
    update();
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    act(model_.release(event->position()));
}

void RegionOverlay::leaveEvent(QEvent* event) {
    model_.leave();
    update();
    FloatingPanel::leaveEvent(event);
}

void RegionOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        act(model_.escape());
        return;
    }
    FloatingPanel::keyPressEvent(event);
}

void RegionOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    if (still_) {
        // Drawing into the bounds scales the still, whatever its pixel size, to the overlay's size
        // in points.
        painter.drawImage(bounds, *still_);
    } else if (!isSeeThrough()) {
        painter.fillRect(bounds, Qt::black);
    }
    const QColor dim(0, 0, 0, qRound(0.42 * 255));
    if (const auto shown = model_.shownRect(); shown && shown->width() > 0 && shown->height() > 0) {
        const QRectF r = *shown;
        // The bands must not overlap, or the shared part would be dimmed twice. In bounds of 1000
        // by 800, a rectangle at (200, 100) of 300 by 400 gives 1000 by 100 above, 1000 by 300
        // below, 200 by 400 at the left and 500 by 400 at the right.
        const QRectF bands[] = {
            {bounds.left(), bounds.top(), bounds.width(), r.top() - bounds.top()},
            {bounds.left(), r.bottom(), bounds.width(), bounds.bottom() - r.bottom()},
            {bounds.left(), r.top(), r.left() - bounds.left(), r.height()},
            {r.right(), r.top(), bounds.right() - r.right(), r.height()},
        };
        for (const QRectF& band : bands) {
            // A rectangle touching an edge of the screen leaves an empty band there.
            if (band.width() > 0 && band.height() > 0) painter.fillRect(band, dim);
        }
        painter.setPen(QPen(QColor(255, 255, 255, qRound(0.9 * 255)), 1));
        // Drawn before the grips set a white brush, which would fill the whole selection.
        painter.drawRect(r);

        // The font is set before measuring, since the painter's metrics follow its current font.
        painter.setFont(readoutFont());
        const QString size = RegionSelectionModel::sizeText(r, devicePixelRatioF());
        const QSizeF textSize = painter.fontMetrics().size(Qt::TextSingleLine, size);
        drawReadout(painter, model_.sizeBox(r, textSize), size);

        if (model_.showsControls()) {
            painter.setRenderHint(QPainter::Antialiasing);
            for (const auto& [grip, square] : RegionSelectionModel::handles(r)) {
                // The dot is smaller than its handle's square by 3 on every side: a square of 12
                // shows a dot of 6.
                const QRectF dot = square.adjusted(3, 3, -3, -3);
                painter.setBrush(Qt::white);
                painter.setPen(QPen(QColor(0, 0, 0, qRound(0.5 * 255)), 1));
                painter.drawEllipse(dot);
            }
            const auto bars = model_.barRects(r);
            QPainterPath bar;
            bar.addRoundedRect(bars.bar, 10, 10);
            painter.fillPath(bar, QColor(0, 0, 0, qRound(0.82 * 255)));
            painter.setFont(labelFont());
            const QColor buttonFill(255, 255, 255, qRound(0.16 * 255));
            drawLabel(painter, QStringLiteral("Cancel"), bars.cancel, buttonFill, Qt::white);
            drawLabel(painter, QStringLiteral("Options \u2304"), bars.options, buttonFill, Qt::white);
            // The verb is the bar's one accent button, in the accent chosen.
            const QColor accent = Palette::accent();
            drawLabel(painter, model_.confirmation().verb(), bars.start, accent, inkOn(accent));
        }
        // The crosshair and position readout below belong to the time before a rectangle with some
        // area exists.
        return;
    }
    if (const auto pointer = model_.pointer()) {
        painter.setPen(QPen(QColor(255, 255, 255, qRound(0.9 * 255)), 1));
        // The half puts the line on the centre of a unit cell: 100.3 becomes 100.5, covering 100
        // to 101. The readout still gets the unrounded position.
        const qreal x = std::round(pointer->x()) + 0.5;
        const qreal y = std::round(pointer->y()) + 0.5;
        painter.drawLine(QPointF(x, bounds.top()), QPointF(x, bounds.bottom()));
        painter.drawLine(QPointF(bounds.left(), y), QPointF(bounds.right(), y));
        painter.setFont(readoutFont());
        const QString position = RegionSelectionModel::positionText(*pointer);
        const QSizeF textSize = painter.fontMetrics().size(Qt::TextSingleLine, position);
        drawReadout(painter, model_.positionBox(*pointer, textSize), position);
    }
}
