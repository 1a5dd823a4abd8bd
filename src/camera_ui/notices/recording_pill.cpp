/*
 * Shows a running time as text beside a red dot on a dark capsule. Each new time is formatted
 * first, and only a changed text leads to a new layout and repaint. The pill does not resize
 * itself after construction: the parent has to apply the new size hint.
 */
#include "camera_ui/notices/recording_pill.h"

#include "camera_ui/notices/recording_time_format.h"
#include "ui/painting/palette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double kDot = 7;
constexpr double kSpacing = 6;
constexpr double kPaddingX = 10;
constexpr double kPaddingY = 5;
constexpr double kFillOpacity = 0.55;

}  // namespace

RecordingPill::RecordingPill(QWidget* parent) : QWidget(parent), text_(formatRecordingTime(0)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks reach the widget under the pill.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
}

QFont RecordingPill::clockFont() const {
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

void RecordingPill::setSeconds(double seconds) {
    const QString text = formatRecordingTime(seconds);
    // Compares the formatted text, not the seconds, so updates that fall within the same displayed
    // time do nothing.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QSize RecordingPill::sizeHint() const {
    const QFontMetricsF metrics(clockFont());
    const double width = kPaddingX * 2 + kDot + kSpacing + metrics.horizontalAdvance(text_);
    const double height = kPaddingY * 2 + std::max(kDot, metrics.height());
    // The extra pixel covers rounding down: text 35.4 wide gives 68.4, hence 68, and 69 with the
    // pixel, leaving 36 for the text in paintEvent.
    return QSizeF(width, height).toSize() + QSize(1, 0);
}

void RecordingPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    // Stays off for the capsule and the dot, so neither gets an outline; the text needs a pen
    // again.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kFillOpacity));
    painter.drawRoundedRect(bounds, radius, radius);

    painter.setBrush(Palette::recording());
    painter.drawEllipse(QRectF(kPaddingX, bounds.center().y() - kDot / 2, kDot, kDot));

    painter.setPen(Qt::white);
    painter.setFont(clockFont());
    // Spans the full height, so the vertically centred text lines up with the dot.
    const QRectF textRect(kPaddingX + kDot + kSpacing, 0, bounds.width() - kPaddingX * 2 - kDot - kSpacing,
                          bounds.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text_);
}
