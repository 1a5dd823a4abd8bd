/*
 * Draws a chip naming the camera in use and, in menu form, opens a popover to change it. The
 * capture core holds the cameras: its signals lead to camerasChanged(), which refreshes the
 * tooltip, cursor, dots, open list and size. The form is worked out afresh from the core at each
 * use, so no stored copy can go stale. Releasing the mouse toggles setShowing(), which builds the
 * rows; a click on a row closes the popover and calls choose(), which hands the switch to the core
 * and marks the chip as switching until the callback comes.
 */
#include "camera_ui/controls/camera_source_toggle.h"

#include "camera/stream/capture_core.h"
#include "platform/system/observable_field.h"
#include "ui/animated_value.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/thinking_dots.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/scene_backing.h"
#include "ui/painting/symbol_icons.h"
#include "ui/sheets/popover.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kPaddingX = 11;
constexpr double kPaddingY = 6;
constexpr double kSpacing = 5;
constexpr double kSymbolSize = 10;
constexpr double kTextSize = 10.5;
constexpr double kChevronSize = 7;
constexpr double kDotsFrame = 11;
// A capsule 100 wide grows to 103, that is 1.5 on each side, which kMargin has room for.
constexpr double kHoverScale = 0.03;
// Room around the capsule for its shadow and its growth under the pointer.
constexpr int kMargin = 5;
constexpr QChar kEllipsis(0x2026);

bool isSpaceOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trimSpacesAndTabs(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isSpaceOrTab(text.at(first))) ++first;
    while (last > first && isSpaceOrTab(text.at(last - 1))) --last;
    return text.mid(first, last - first);
}

// Where each grapheme cluster of the text ends.
std::vector<qsizetype> graphemeEnds(const QString& text) {
    std::vector<qsizetype> ends;
    // The finder starts at 0 and returns -1 past the end, so empty text gives an empty list;
    // otherwise the last entry is text.size().
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0) ends.push_back(finder.position());
    return ends;
}

// One camera of the picker: its symbol, full name and a check on the current one.
class SourceRow : public QAbstractButton {
public:
    static constexpr double kPaddingX = 9;
    static constexpr double kPaddingY = 7;
    static constexpr double kSymbolFrame = 15;
    static constexpr double kSpacing = 8;
    static constexpr double kMinSpacer = 10;

    SourceRow(const CameraDevice& camera, bool current, QWidget* parent)
        : QAbstractButton(parent), camera_(camera), current_(current) {
        setText(camera.localizedName);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(current);
        setFont(sizedFont(this, 12, QFont::Normal));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const CameraDevice& camera() const { return camera_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const double height = std::max<double>(metrics.height(), SymbolIcons::glyphBox(11)) + 2 * kPaddingY;
        // Leaves the text 8 more than it needs. With a text of t and a check of c the width is 59
        // + t + c, so paintEvent() starts the check at 50 + t and lets the text run from 32 to 40
        // + t. The slack keeps the rounding in toSize() from eliding a name that fits.
        const double width = 2 * kPaddingX + kSymbolFrame + 2 * kSpacing + metrics.horizontalAdvance(text()) +
                             kMinSpacer + SymbolIcons::glyphBox(10);
        return QSizeF(width, height).toSize();
    }

protected:
    void nextCheckState() override {}  // the check follows the capture core, not clicks

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        if (current_) {
            QColor fill = Palette::accent();
            fill.setAlphaF(0.12f);
            painter.fillPath(GlassPainter::roundedPath(bounds, 7), fill);
        }
        const QColor colour = current_ ? Palette::accent() : Palette::chrome().in(this);
        const double dpr = devicePixelRatioF();
        const int symbolBox = SymbolIcons::glyphBox(11);
        const double midY = bounds.center().y();
        painter.drawPixmap(QPointF(kPaddingX + (kSymbolFrame - symbolBox) / 2, midY - symbolBox / 2.0),
                           SymbolIcons::tinted(CameraSourceToggle::symbol(camera_), QSize(symbolBox, symbolBox),
                                               colour, dpr));
        const int checkBox = SymbolIcons::glyphBox(10);
        const double checkX = bounds.width() - kPaddingX - checkBox;
        if (current_)
            painter.drawPixmap(QPointF(checkX, midY - checkBox / 2.0),
                               SymbolIcons::tinted(QStringLiteral("checkmark"), QSize(checkBox, checkBox), colour, dpr));
        const double textX = kPaddingX + kSymbolFrame + kSpacing;
        // The check's room is kept on rows without one too, so long names are cut at the same
        // place throughout the list.
        const QRectF textRect(textX, 0, std::max(0.0, checkX - kMinSpacer - textX), bounds.height());
        painter.setFont(font());
        painter.setPen(colour);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    CameraDevice camera_;
    // Fixed for the row's life; a change of camera shows through the new rows of rebuildPicker().
    bool current_;
};

}  // namespace

CameraSourceToggle::CameraSourceToggle(CaptureCore& capture, WindowSession session, QWidget* parent)
    : QWidget(parent),
      capture_(capture),
      popover_(new Popover(this, Popover::Side::below, kPopoverWidth, session)),
      dots_(new ThinkingDots(5 * 0.7, 3 * 0.7, std::nullopt, tr("Switching camera"), this)),
      hover_(new AnimatedValue(0, this)),
      chevron_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    dots_->hide();
    dots_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(hover_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(chevron_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // If the close came from setShowing() itself, showing_ is already false and this second call
    // ends at setField().
    connect(popover_, &Popover::closed, this, [this] { setShowing(false); });
    connect(&capture_, &CaptureCore::availableDevicesChanged, this, &CameraSourceToggle::camerasChanged);
    connect(&capture_, &CaptureCore::deviceChanged, this, &CameraSourceToggle::camerasChanged);
    // Comes last because it uses the children made above; it sets the first tooltip, cursor and
    // dots without waiting for a signal.
    camerasChanged();
}

// Left alone, the connection would last until ~QObject, when the members setShowing() works on are
// already gone. The null signal and slot cut every link from popover_ to this object.
CameraSourceToggle::~CameraSourceToggle() { disconnect(popover_, nullptr, this, nullptr); }

// ---- Rules ----

QString CameraSourceToggle::symbol(const std::optional<CameraDevice>& camera) {
    if (!camera) return QStringLiteral("video.slash");
    // Among the cameras isIPhone() accepts, only the name tells a tablet, in any letter case: "My
    // iPad Camera" gives "ipad", other names the phone symbol.
    if (CaptureCore::isIPhone(*camera))
        return camera->localizedName.toLower().contains(QLatin1String("ipad")) ? QStringLiteral("ipad")
                                                                                : QStringLiteral("iphone.gen3");
    if (camera->kind == CameraKind::builtInWideAngle) return QStringLiteral("laptopcomputer");
    return QStringLiteral("web.camera");
}

QString CameraSourceToggle::name(const std::optional<CameraDevice>& camera) {
    if (!camera) return tr("No camera");
    const QString full = camera->localizedName;
    QString shortened = full;
    static const std::array suffixes{QStringLiteral(" Camera"), QStringLiteral(" camera"), QStringLiteral(" Webcam"),
                                     QStringLiteral(" webcam")};
    // The break lets at most one suffix go: "Studio Webcam Camera" becomes "Studio Webcam". Each
    // suffix begins with a space, so a plain "Webcam" stays whole.
    for (const QString& suffix : suffixes) {
        if (shortened.endsWith(suffix)) {
            shortened.chop(suffix.size());
            break;
        }
    }
    shortened = trimSpacesAndTabs(shortened);
    // A name such as " Camera" is all suffix; the full name then stands in for the empty one.
    if (shortened.isEmpty()) shortened = full;
    const std::vector<qsizetype> ends = graphemeEnds(shortened);
    if (ends.size() <= static_cast<std::size_t>(kMaxNameLength)) return shortened;
    // Index 16 is the end of the 17th cluster, so 17 clusters and the ellipsis make 18. Cutting at
    // a cluster's end keeps an emoji or an accented letter whole.
    return shortened.left(ends[kMaxNameLength - 2]) + kEllipsis;
}

bool CameraSourceToggle::nameBefore(const QString& left, const QString& right) {
    // Composing first makes an é stored as one character equal to e plus a combining accent. UCS-4
    // compares whole code points, where UTF-16 surrogates would sort below U+E000 to U+FFFF.
    // "Zoom" comes before "apple", as Z is 0x5A and a is 0x61.
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

std::vector<CameraDevice> CameraSourceToggle::ordered(std::vector<CameraDevice> cameras) {
    // Stable, so cameras with equal names, such as two webcams of one model, keep the order of the
    // list passed in.
    std::stable_sort(cameras.begin(), cameras.end(), [](const CameraDevice& a, const CameraDevice& b) {
        const bool aPhone = CaptureCore::isIPhone(a);
        const bool bPhone = CaptureCore::isIPhone(b);
        if (aPhone != bPhone) return !aPhone;
        return nameBefore(a.localizedName, b.localizedName);
    });
    return cameras;
}

// ---- State ----

CameraSourceToggle::Form CameraSourceToggle::form() const {
    // The || binds tighter than the ?:, so either condition gives the menu: a lone webcam makes a
    // label, a lone phone a menu.
    return capture_.availableDevices().size() > 1 || capture_.hasContinuityCamera() ? Form::menu : Form::label;
}

bool CameraSourceToggle::isCurrent(const CameraDevice& camera) const {
    return capture_.device() && capture_.device()->isSameCamera(camera);
}

QString CameraSourceToggle::chipText() const {
    return switching_ && form() == Form::menu ? tr("Switching…") : name(capture_.device());
}

void CameraSourceToggle::choose(const CameraDevice& camera) {
    if (isCurrent(camera)) return;
    // Set before use(), so that the callback, even if it ran at once, comes after it and clears
    // it.
    setSwitching(true);
    // The switch belongs to the capture core: it carries on when the chip goes away.
    CaptureCore* core = &capture_;
    // The callback reaches the chip only through this pointer, which turns null when the chip is
    // destroyed, and it holds its own copy of the camera.
    const QPointer<CameraSourceToggle> chip(this);
    const CameraSource source = CaptureCore::isIPhone(camera) ? CameraSource::iPhone : CameraSource::mac;
    core->use(source, [core, camera, chip] {
        // use() is told only the source, so with two webcams it may settle on the other one;
        // select() then names the exact camera.
        if (!(core->device() && core->device()->isSameCamera(camera))) core->select(camera);
        if (chip) chip->setSwitching(false);
    });
}

void CameraSourceToggle::setSwitching(bool switching) {
    if (setField(this, switching_, switching, &CameraSourceToggle::switchingChanged)) camerasChanged();
}

void CameraSourceToggle::setHovering(bool hovering) {
    // camerasChanged() calls this with false at each refresh of a label; the check keeps that from
    // starting the spring again.
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    hover_->animateTo(hovering ? 1 : 0, Timing::spring(0.26, 0.72));
}

void CameraSourceToggle::setShowing(bool showing) {
    // Turns a request to open into a close for a label, so a caller need not test the form first.
    if (form() != Form::menu) showing = false;
    if (!setField(this, showing_, showing, &CameraSourceToggle::showingChanged)) return;
    chevron_->animateTo(showing ? 0.5 : 0, Timing::easeInOut(0.18));
    if (showing) {
        // The popover is not open yet, so this only fills it; the open() below shows it.
        rebuildPicker();
        popover_->open();
    } else if (popover_->isOpen()) {
        popover_->close();
    }
}

void CameraSourceToggle::camerasChanged() {
    const bool menu = form() == Form::menu;
    setToolTip(menu ? tr("Choose the camera")
                    : (capture_.device() ? capture_.device()->localizedName : tr("No camera")));
    setCursor(menu ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Done before the rebuild below: setShowing(false) clears showing_, so a list that is going
    // away is not built again.
    if (!menu) {
        setHovering(false);
        setShowing(false);
    }
    dots_->setVisible(menu && switching_);
    if (showing_) rebuildPicker();
    updateGeometry();
    update();
}

void CameraSourceToggle::rebuildPicker() {
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->setSpacing(2);
    for (const CameraDevice& camera : ordered(capture_.availableDevices())) {
        auto* row = new SourceRow(camera, isCurrent(camera), list);
        // The camera is captured by value because the sorted list ends with this loop, while the
        // row lives on.
        connect(row, &QAbstractButton::clicked, this, [this, camera] {
            // Closed first: choose() leads to camerasChanged(), which would otherwise rebuild the
            // list, and this row with it, in the middle of the row's own click.
            setShowing(false);
            choose(camera);
        });
        layout->addWidget(row);
    }
    // Without a phone the chip is a menu only from two cameras up, so this offer appears below at
    // least two rows.
    if (!capture_.hasContinuityCamera()) {
        auto* divider = new QFrame(list);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette colours = divider->palette();
        colours.setColor(QPalette::Window, Palette::hairline().in(this));
        divider->setPalette(colours);
        layout->addSpacing(5);
        layout->addWidget(divider);
        layout->addSpacing(5);
        auto* offer = new CapsuleButton(tr("Connect an iPhone"), CapsuleButton::Style::accent, CapsuleButton::Size::footer,
                                        list);
        offer->setSymbol(QStringLiteral("iphone.gen3"));
        offer->setFocusPolicy(Qt::NoFocus);
        offer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(offer, &QAbstractButton::clicked, this, [this] {
            setShowing(false);
            Q_EMIT explainRequested();
        });
        layout->addWidget(offer);
    }
    popover_->setContent(list);
    if (popover_->isOpen()) popover_->open();  // fitted to the new rows
}

// ---- Looks ----

QFont CameraSourceToggle::chipFont() const {
    return sizedFont(this, kTextSize, form() == Form::menu ? QFont::DemiBold : QFont::Medium);
}

QSize CameraSourceToggle::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    double width = 2 * kPaddingX + SymbolIcons::glyphBox(kSymbolSize) + kSpacing + metrics.horizontalAdvance(chipText());
    if (form() == Form::menu) width += kSpacing + SymbolIcons::glyphBox(kChevronSize);
    const double height = 2 * kPaddingY + std::max<double>(metrics.height(), SymbolIcons::glyphBox(kSymbolSize));
    // toSize() rounds to the nearest whole, so a width of 90.4 would become 90 and fall short of
    // the content; the extra 1 makes it 91.
    return QSizeF(width + 2 * kMargin, height + 2 * kMargin).toSize() + QSize(1, 0);
}

void CameraSourceToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool menu = form() == Form::menu;
    const QRectF capsule = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const double hover = menu ? hover_->value() : 0;
    // The label lies on the scene's backing, which the picture behind hardly
    // shades: its ink reads over a white wall and a dark room alike. The
    // menu is black on the opaque accent.
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    const QColor foreground = menu ? QColor(Qt::black) : SceneBacking::ink(Palette::dim().resolved(scheme), scheme);

    if (menu) {
        // Grows a little under the pointer, its shadow deepening.
        painter.translate(capsule.center());
        // Scaling between the two translations leaves the centre in place. The transform stays on
        // the painter, so the symbol, text and chevron drawn later grow with the capsule.
        painter.scale(1 + kHoverScale * hover, 1 + kHoverScale * hover);
        painter.translate(-capsule.center());
        QColor shadow(Qt::black);
        shadow.setAlphaF(static_cast<float>(0.18 + 0.10 * hover));
        painter.fillPath(GlassPainter::capsulePath(capsule.translated(0, 1.5 + hover)), shadow);
        painter.fillPath(GlassPainter::capsulePath(capsule), Palette::accent());
        QColor stroke(Qt::black);
        stroke.setAlphaF(0.14f);
        painter.setPen(QPen(stroke, 0.8));
        painter.drawPath(GlassPainter::capsulePath(capsule.adjusted(0.4, 0.4, -0.4, -0.4)));
    } else {
        SceneBacking::paintCapsule(painter, capsule, scheme);
    }

    const double dpr = devicePixelRatioF();
    const double midY = capsule.center().y();
    double x = capsule.left() + kPaddingX;
    const int symbolBox = SymbolIcons::glyphBox(kSymbolSize);
    if (menu && switching_) {
        // The dots are a child widget that paints itself, so here they are only moved, centred on
        // the symbol's box.
        dots_->setGeometry(QRectF(x + (symbolBox - kDotsFrame) / 2, midY - kDotsFrame / 2, kDotsFrame, kDotsFrame)
                               .toRect());
    } else {
        painter.drawPixmap(QPointF(x, midY - symbolBox / 2.0),
                           SymbolIcons::tinted(symbol(capture_.device()), QSize(symbolBox, symbolBox), foreground, dpr));
    }
    // Moves on by the symbol's box even when the dots stand in for it, so the text starts at the
    // same place.
    x += symbolBox + kSpacing;

    const QFont font = chipFont();
    const QFontMetricsF metrics(font);
    const QString text = chipText();
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, capsule.top(), metrics.horizontalAdvance(text) + 1, capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    x += metrics.horizontalAdvance(text) + kSpacing;

    if (menu) {
        const int chevronBox = SymbolIcons::glyphBox(kChevronSize);
        const QPointF centre(x + chevronBox / 2.0, midY);
        painter.save();
        painter.translate(centre);
        // Open, 0.5 times 360 is 180 degrees, so the chevron points up; the translation above
        // makes it turn about its own centre.
        painter.rotate(chevron_->value() * 360);
        painter.drawPixmap(QPointF(-chevronBox / 2.0, -chevronBox / 2.0),
                           SymbolIcons::tinted(QStringLiteral("chevron.down"), QSize(chevronBox, chevronBox),
                                               foreground, dpr));
        painter.restore();
    }
}

// ---- Pointer ----

void CameraSourceToggle::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (form() == Form::menu) setHovering(true);
}

void CameraSourceToggle::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Not tied to the form, unlike entering, so a change of form under the pointer cannot leave
    // hovering_ set.
    setHovering(false);
}

void CameraSourceToggle::mousePressEvent(QMouseEvent* event) {
    if (form() == Form::menu && event->button() == Qt::LeftButton) {
        // Accepting the press makes sure the release comes here too. A label hands the press to
        // QWidget, which ignores it and lets it go on to the parent.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CameraSourceToggle::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the chip and released outside it does not toggle the popover.
    if (form() == Form::menu && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        setShowing(!showing_);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
