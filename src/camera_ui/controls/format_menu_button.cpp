#include "camera_ui/controls/format_menu_button.h"

#include "camera_ui/controls/capture_formats.h"
#include "core/orlune_state.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

namespace {

constexpr double kPaddingX = 9;
constexpr double kPaddingY = 5;
constexpr double kSpacing = 3;
constexpr double kChevronSize = 7;

}  // namespace

FormatMenuButton::FormatMenuButton(OrluneState& state, QWidget* parent) : QToolButton(parent), state_(state) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setPopupMode(QToolButton::InstantPopup);
    setToolTip(tr("The format captures are written in"));
    setMenu(new QMenu(this));
    connect(menu(), &QMenu::aboutToShow, this, &FormatMenuButton::refreshMenu);
    // The label shows the current format, which depends on the mode.
    const auto relabel = [this] {
        updateGeometry();
        update();
    };
    connect(&state_, &OrluneState::modeChanged, this, relabel);
    connect(&state_, &OrluneState::formatChanged, this, relabel);
    connect(&state_, &OrluneState::videoFormatChanged, this, relabel);
    refreshMenu();
}

void FormatMenuButton::refreshMenu() {
    QMenu* entries = menu();
    entries->clear();
    const QString current = CaptureFormats::current(state_);
    for (const QString& format : CaptureFormats::forMode(state_.mode())) {
        QAction* action = entries->addAction(format.toUpper());
        action->setData(format);
        action->setCheckable(true);
        action->setChecked(format == current);
        connect(action, &QAction::triggered, this, [this, format] { CaptureFormats::choose(state_, format); });
    }
}

QFont FormatMenuButton::labelFont() const {
    QFont font = QWidget::font();
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    return font;
}

QSize FormatMenuButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double text = metrics.horizontalAdvance(CaptureFormats::current(state_).toUpper());
    const double width = kPaddingX * 2 + text + kSpacing + SymbolIcons::glyphBox(kChevronSize);
    const double height = kPaddingY * 2 + metrics.height();
    return QSizeF(width + 1, height).toSize();
}

void FormatMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassPainter::paintCapsule(painter, QRectF(rect()), Palette::colorSchemeOf(this));

    const QColor accent = Palette::accentInk(this);
    const QString label = CaptureFormats::current(state_).toUpper();
    const QFontMetricsF metrics(labelFont());
    const int box = SymbolIcons::glyphBox(kChevronSize);
    const double contentWidth = metrics.horizontalAdvance(label) + kSpacing + box;
    double x = (width() - contentWidth) / 2;

    painter.setPen(accent);
    painter.setFont(labelFont());
    painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(label) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
    x += metrics.horizontalAdvance(label) + kSpacing;
    const QPixmap chevron =
        SymbolIcons::tinted(QStringLiteral("chevron.down"), QSize(box, box), accent, devicePixelRatioF());
    painter.drawPixmap(QPointF(x, (height() - box) / 2.0), chevron);
}
