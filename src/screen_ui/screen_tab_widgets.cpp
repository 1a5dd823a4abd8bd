#include "screen_ui/screen_tab_widgets.h"

#include "core/time_scale.h"
#include "ui/fonts.h"
#include "ui/palette.h"
#include "ui/symbol_icons.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ScreenTabWidgets {

QLabel* text(const QString& text, double pixels, QFont::Weight weight, const AdaptiveColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(pixelFont(label->font(), pixels, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour.in(parent));
    label->setPalette(palette);
    return label;
}

QLabel* header(const QString& title, QWidget* parent) {
    QLabel* label = text(title, 9, QFont::Black, Palette::dim(), parent);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label->setFont(font);
    return label;
}

QWidget* divider(int indent, const AdaptiveColor& colour, QWidget* parent) {
    // A line of its own colour inside a transparent strip, so the indent
    // shows the card beneath.
    class Divider final : public QWidget {
    public:
        Divider(int indent, AdaptiveColor colour, QWidget* parent)
            : QWidget(parent), indent_(indent), colour_(std::move(colour)) {
            setFixedHeight(1);
            setObjectName(QStringLiteral("divider"));
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.fillRect(QRectF(indent_, 0, width() - indent_, 1), colour_.in(this));
        }

    private:
        int indent_;
        AdaptiveColor colour_;
    };
    return new Divider(indent, colour, parent);
}

QLabel* symbol(const QString& name, int pixels, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int box = SymbolIcons::glyphBox(pixels);
    label->setPixmap(SymbolIcons::tinted(name, QSize(box, box), colour, label->devicePixelRatioF()));
    label->setFixedSize(box, box);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace ScreenTabWidgets

PlainRowButton::PlainRowButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize PlainRowButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }
QSize PlainRowButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

void PlainRowButton::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::accent(), 1.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), slide_(this, "position") {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    // The checked state may change by setChecked or by a click: both follow.
    connect(this, &QAbstractButton::toggled, this, &ToggleSwitch::follow);
}

// The platform switch at 0.85 of its size.
QSize ToggleSwitch::sizeHint() const { return {32, 19}; }

void ToggleSwitch::setPosition(double position) {
    position_ = position;
    update();
}

void ToggleSwitch::checkStateSet() { follow(); }
void ToggleSwitch::nextCheckState() { QAbstractButton::nextCheckState(); }

void ToggleSwitch::follow() {
    const double target = isChecked() ? 1 : 0;
    slide_.stop();
    const int duration = TimeScale::milliseconds(0.18);
    if (duration <= 0 || !isVisible()) {
        setPosition(target);
        return;
    }
    slide_.setDuration(duration);
    slide_.setStartValue(position_);
    slide_.setEndValue(target);
    slide_.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.6);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QColor off = Palette::recess().in(this);
    QColor on = Palette::accent();
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * position_, off.greenF() + (on.greenF() - off.greenF()) * position_,
                 off.blueF() + (on.blueF() - off.blueF()) * position_);
    painter.setPen(QPen(Palette::hairline().in(this), 0.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 3;
    const double x = track.left() + 1.5 + (track.width() - knob - 3) * position_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

TargetSwitch::TargetSwitch(const QStringList& titles, QWidget* parent)
    : QWidget(parent), titles_(titles), slide_(this, "thumb") {
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    // The spring of the segment tap, close to its response and damping.
    slide_.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TargetSwitch::sizeHint() const { return {320, QFontMetrics(font()).height() + 16 + 6}; }

QRect TargetSwitch::segmentRect(int segment) const {
    const QRect inner = rect().adjusted(3, 3, -3, -3);
    const int count = std::max<int>(1, int(titles_.size()));
    const int width = inner.width() / count;
    return {inner.left() + segment * width, inner.top(), segment == count - 1 ? inner.right() - inner.left() - segment * width + 1 : width,
            inner.height()};
}

void TargetSwitch::setSelected(int segment, bool animated) {
    const bool appearing = selected_ < 0;
    selected_ = segment;
    slide_.stop();
    const int duration = TimeScale::milliseconds(0.32);
    if (!animated || appearing || segment < 0 || duration <= 0) {
        setThumb(std::max(segment, 0));
        return;
    }
    slide_.setDuration(duration);
    slide_.setStartValue(thumb_);
    slide_.setEndValue(double(segment));
    slide_.start();
}

void TargetSwitch::setThumb(double thumb) {
    thumb_ = thumb;
    update();
}

void TargetSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QRectF outer = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    painter.setPen(QPen(Palette::hairline().in(this), 0.8));
    painter.setBrush(Palette::surface().in(this));
    painter.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    if (selected_ >= 0) {
        const QRectF first = segmentRect(0);
        QRectF thumb = first.translated(first.width() * thumb_, 0);
        QColor glow = Palette::accent();
        glow.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawRoundedRect(thumb.translated(0, 2), thumb.height() / 2, thumb.height() / 2);
        painter.setBrush(Palette::accent());
        painter.drawRoundedRect(thumb, thumb.height() / 2, thumb.height() / 2);
    }
    painter.setFont(font());
    for (int i = 0; i < titles_.size(); ++i) {
        painter.setPen(i == selected_ ? QColor(Qt::black) : Palette::chrome().in(this));
        painter.drawText(segmentRect(i), Qt::AlignCenter, titles_.at(i));
    }
}

void TargetSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    for (int i = 0; i < titles_.size(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) Q_EMIT segmentClicked(i);
    }
}

RecordGlyph::RecordGlyph(QWidget* parent) : QWidget(parent), spring_(this, "morph") {
    setFixedSize(30, 30);
    spring_.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
}

void RecordGlyph::setRecording(bool recording) {
    const double target = recording ? 1 : 0;
    if (qFuzzyCompare(morph_ + 1, target + 1) && spring_.state() != QAbstractAnimation::Running) return;
    spring_.stop();
    const int duration = TimeScale::milliseconds(0.26);
    if (duration <= 0 || !isVisible()) {
        setMorph(target);
        return;
    }
    spring_.setDuration(duration);
    spring_.setStartValue(morph_);
    spring_.setEndValue(target);
    spring_.start();
}

void RecordGlyph::setMorph(double morph) {
    morph_ = morph;
    update();
}

void RecordGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = Qt::white;
    ring.setAlphaF(0.9);
    painter.setPen(QPen(ring, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(1.25, 1.25, 27.5, 27.5));
    const double side = 22 + (11 - 22) * morph_;
    const double radius = 11 + (3 - 11) * morph_;
    const QRectF square(15 - side / 2, 15 - side / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::recording());
    painter.drawRoundedRect(square, std::min(radius, side / 2), std::min(radius, side / 2));
}

FilledCapsule::FilledCapsule(const AdaptiveColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

void FilledCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_.in(this));
    const QRectF box = rect();
    const double radius = std::min(box.width(), box.height()) / 2;
    painter.drawRoundedRect(box, radius, radius);
}

QSize HeadElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void HeadElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideLeft, area.width()));
}
