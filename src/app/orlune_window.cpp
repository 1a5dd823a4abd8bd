#include "app/orlune_window.h"

#include "ui/controls/plate_label.h"
#include "ui/painting/fonts.h"

#include <QCloseEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>

OrluneWindow::OrluneWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("orluneWindow"));
    setWindowTitle(QStringLiteral("Orlune"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(openingSize(screen() ? screen()->availableGeometry().size() : QSize(), assumedFrame()));
    constructedSize_ = size();
}

QSize OrluneWindow::openingSize(const QSize& availableArea, const QMargins& frame, const QSize& minimum) {
    if (availableArea.isEmpty()) return kDefaultSize;
    const QSize room(std::max(1, availableArea.width() - frame.left() - frame.right()),
                     std::max(1, availableArea.height() - frame.top() - frame.bottom()));
    // One scale for both sides keeps the default's proportions: the side
    // that runs out of room first takes all of it, the other follows,
    // rounded down so the result never outgrows the room.
    const qint64 w = kDefaultSize.width(), h = kDefaultSize.height();
    QSize scaled = kDefaultSize;
    if (room.width() < w || room.height() < h) {
        if (qint64(room.width()) * h >= qint64(room.height()) * w)
            scaled = QSize(int(qint64(room.height()) * w / h), room.height());
        else
            scaled = QSize(room.width(), int(qint64(room.width()) * h / w));
    }
    return scaled.expandedTo(minimum).boundedTo(room);
}

QRect OrluneWindow::placedWithin(const QRect& framed, const QRect& available) {
    if (available.isEmpty()) return framed;
    QRect placed = framed;
    if (placed.right() > available.right()) placed.moveRight(available.right());
    if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
    if (placed.left() < available.left()) placed.moveLeft(available.left());
    if (placed.top() < available.top()) placed.moveTop(available.top());
    return placed;
}

QMargins OrluneWindow::frame() const {
    const QWindow* handle = windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QMargins OrluneWindow::assumedFrame() const {
    // A title bar of the style's height and a thin border: most window
    // managers draw about that much. The real frame corrects it once known.
    constexpr int border = 4;
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return {border, titleBar + border, border, border};
}

void OrluneWindow::fitToScreen(const QMargins& frame, bool keepFittingSize) {
    const QScreen* onScreen = screen();
    if (!onScreen) return;
    const QRect available = onScreen->availableGeometry();
    const QSize least = minimumSize().isNull() ? minimumSizeHint() : minimumSize();
    const QSize room = available.size().shrunkBy(frame);
    // A size that fits with its frame and holds the content stays, such as
    // one given before the window was shown; any other is replaced.
    QSize content = size();
    const bool fits = keepFittingSize && content.width() <= room.width() && content.height() <= room.height() &&
                      content.width() >= least.width() && content.height() >= least.height();
    fitting_ = true;
    if (!fits) {
        content = openingSize(available.size(), frame, least);
        // A content minimum larger than the screen's room yields to the room.
        if (least.width() > content.width() || least.height() > content.height())
            setMinimumSize(least.boundedTo(content));
        resize(content);
    }
    if (framed_) {
        const QRect framedRect(frameGeometry().topLeft(), content.grownBy(frame));
        const QRect placed = placedWithin(framedRect, available);
        if (placed.topLeft() != framedRect.topLeft()) move(placed.topLeft());
    }
    fitting_ = false;
}

void OrluneWindow::fitOnceFramed() {
    if (!opened_ || framed_ || fitting_) return;
    const QMargins real = frame();
    if (real.isNull()) return;
    framed_ = true;
    const QScreen* onScreen = screen();
    if (!onScreen) return;
    if (!onScreen->availableGeometry().contains(frameGeometry())) fitToScreen(real, true);
}

void OrluneWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!opened_ && !event->spontaneous()) {
        // The content is in place by now, so its minimum is known.
        // Measured now on the screen it opens on; a size given meanwhile
        // stays while it fits.
        const QMargins known = frame();
        fitToScreen(known.isNull() ? assumedFrame() : known, size() != constructedSize_);
        opened_ = true;
    }
    fitOnceFramed();
}

void OrluneWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    fitOnceFramed();
}

void OrluneWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitOnceFramed();
    placeNotice();
}

void OrluneWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) Q_EMIT closed();
}

void OrluneWindow::showNotice(const QString& text) {
    if (text.isEmpty()) {
        if (notice_) notice_->hide();
        return;
    }
    if (!notice_) {
        // A dark plate in either appearance: it stands over whatever the window shows.
        notice_ = new PlateLabel({.fill = QColor(20, 20, 22, 225),
                                  .ink = adaptive(Qt::white, Qt::white),
                                  .radius = 12,
                                  .padding = QMargins(26, 16, 26, 16)},
                                 this);
        notice_->setObjectName(QStringLiteral("windowNotice"));
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setFont(sizedFont(notice_, 15, QFont::DemiBold));
    }
    notice_->setText(text);
    notice_->adjustSize();
    placeNotice();
    notice_->show();
    notice_->raise();
}

QString OrluneWindow::notice() const { return notice_ && !notice_->isHidden() ? notice_->text() : QString(); }

void OrluneWindow::placeNotice() {
    if (!notice_) return;
    QRect area = notice_->rect();
    area.moveCenter(rect().center());
    notice_->move(area.topLeft());
}
