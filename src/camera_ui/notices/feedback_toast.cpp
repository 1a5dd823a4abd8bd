/*
 * Paints a capture message centred on a dark capsule sized to its text. A new message resizes the
 * widget and has the parent place it again. Measuring and painting use the same font and flags, so
 * lines break in the painting where they were measured.
 */
#include "camera_ui/notices/feedback_toast.h"

#include "ui/painting/palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPaddingX = 14;
constexpr double kPaddingY = 9;
constexpr double kFillOpacity = 0.8;
constexpr double kStrokeOpacity = 0.12;
constexpr double kStrokeWidth = 0.5;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

}  // namespace

FeedbackToast::FeedbackToast(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont FeedbackToast::messageFont() const {
    QFont font = QWidget::font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

void FeedbackToast::setFeedback(const CaptureFeedback& feedback) {
    feedback_ = feedback;
    setAccessibleName(feedback.text);
    resize(sizeHint());
    // A visible parent without a layout, such as OrluneScreen, gets a LayoutRequest from this and
    // centres the toast again for its new size.
    updateGeometry();
    update();
}

QColor FeedbackToast::textColor() const {
    // The capsule is dark in both schemes, so its text is the dark scheme's
    // chrome: the light scheme's is near black, and left the pill empty.
    return feedback_.isError ? Palette::recording() : Palette::chrome().resolved(ColorScheme::dark);
}

QRectF FeedbackToast::textBounds() const {
    const QFontMetricsF metrics(messageFont());
    // Lines wrap at 320 - 2 * 14 = 292; the 10000 is just ample height for them.
    return metrics.boundingRect(QRectF(0, 0, kMaxWidth - kPaddingX * 2, 10000), kTextFlags, feedback_.text);
}

QSize FeedbackToast::sizeHint() const {
    const QRectF text = textBounds();
    // toSize rounds to nearest, so the extra 1 prevents a second wrap: text 100.4 wide gives
    // 129.4, hence 129, leaving 101 between the paddings.
    return QSizeF(text.width() + kPaddingX * 2 + 1, text.height() + kPaddingY * 2).toSize();
}

void FeedbackToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so without this inset half the stroke would fall outside
    // the widget.
    const QRectF bounds = QRectF(rect()).adjusted(kStrokeWidth / 2, kStrokeWidth / 2, -kStrokeWidth / 2,
                                                  -kStrokeWidth / 2);
    const double radius = std::min(bounds.height(), bounds.width()) / 2;
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, kStrokeOpacity), kStrokeWidth));
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kFillOpacity));
    painter.drawRoundedRect(bounds, radius, radius);

    painter.setPen(textColor());
    painter.setFont(messageFont());
    painter.drawText(QRectF(rect()).adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY), kTextFlags,
                     feedback_.text);
}
