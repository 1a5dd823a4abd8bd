/*
 * Shows the icon variants as a row of tiles and keeps them in step with the switcher. A click only
 * asks the switcher to select; its signals then lead to refresh(), which sets the checked states.
 * A change of checked state starts the spring in the tile, and each step of the spring repaints
 * it. Pictures are read beforehand by readPictures() and handed to the constructor, so building
 * the tiles reads no picture files.
 */
#include "settings/app_icon/icon_picker.h"

#include "core/icon_switcher.h"
#include "ui/animated_value.h"
#include "ui/controls/accent_tick.h"
#include "ui/controls/ink_label.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double kTileRadius = 11;
constexpr int kTileHeight = 52;
constexpr int kPictureInset = 3;
constexpr int kLabelGap = 4;
constexpr int kLabelHeight = 13;

// A tile with the icon's picture over the recessed fill and its name below.
class Swatch : public QAbstractButton {
public:
    Swatch(AppIcon icon, QImage picture, QWidget* parent)
        : QAbstractButton(parent), picture_(std::move(picture)) {
        setObjectName(QStringLiteral("iconSwatch"));
        setText(IconSwitcher::label(icon));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Lets the tiles shrink well below the 60 of their size hint, so the row can still share
        // out a narrow width.
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The outline and the label move between chosen and not on a spring.
        connect(chosen_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
        // The chosen outline and label are drawn in the accent, which can change while shown.
        connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
        // toggled is emitted only when the checked state really changes, so a refresh() that sets
        // the same state again starts no animation.
        connect(this, &QAbstractButton::toggled, this,
                [this](bool on) { chosen_->animateTo(on ? 1.0 : 0.0, Timing::spring(0.26, 0.8)); });
    }

    // The height adds up to 52 + 4 + 13 = 69, the area paintEvent() draws in; the width is only a
    // wish, since the tile expands.
    QSize sizeHint() const override { return {60, kTileHeight + kLabelGap + kLabelHeight}; }

protected:
    // QAbstractButton calls this on a click before it emits clicked. The inherited version would
    // check the tile at once, even if the switcher then kept the old icon.
    void nextCheckState() override {}  // the switcher decides what is chosen

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // A spring can run past its ends, while the colour blend and the stroke width need an
        // amount from 0 to 1.
        const double amount = std::clamp(chosen_->value(), 0.0, 1.0);
        // The font weight has no steps in between, so it flips halfway.
        const bool chosen = amount >= 0.5;
        const QRectF tile(0, 0, width(), kTileHeight);
        const QPainterPath outline = GlassPainter::roundedPath(tile, kTileRadius);
        painter.fillPath(outline, Palette::recess().in(this));
        if (!picture_.isNull()) {
            const QRectF room = tile.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
            // Scaled to fit, not to fill: a tile 60 wide leaves room for 54 × 46, where a square
            // picture becomes 46 × 46, centred.
            QSizeF fitted = QSizeF(picture_.size()).scaled(room.size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(), fitted);
            target.moveCenter(room.center());
            painter.drawImage(target, picture_);
        }
        // Grows from 0.5 to 2 as the tile becomes chosen. The outline is drawn half a stroke
        // further in, with its radius reduced by the same amount, so the line stays inside the
        // tile and its outer edge keeps the corner. At 2 the inset is 1 and the radius 10.
        const double stroke = 0.5 + 1.5 * amount;
        painter.setPen(QPen(blend(Palette::hairline().in(this), Palette::accent(), amount), stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(GlassPainter::roundedPath(tile.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2),
                                                   kTileRadius - stroke / 2));
        QFont font = sizedFont(this, 8.5, chosen ? QFont::DemiBold : QFont::Normal);
        const QRect label(0, kTileHeight + kLabelGap, width(), kLabelHeight);
        // The name shrinks once, to four fifths of its size. If it is still too wide, elidedText()
        // below cuts it, measuring with the smaller font.
        if (QFontMetricsF(font).horizontalAdvance(text()) > label.width()) {
            font.setPointSizeF(font.pointSizeF() * 0.8);  // shrinks before it is cut
        }
        painter.setFont(font);
        painter.setPen(blend(Palette::dim().in(this), Palette::accentInk(this), amount));
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, label.width()));
    }

private:
    // Mixes each channel, alpha included, in a straight line: 0 gives `from`, 1 gives `to`.
    static QColor blend(const QColor& from, const QColor& to, double amount) {
        return QColor::fromRgbF(
            static_cast<float>(from.redF() + (to.redF() - from.redF()) * amount),
            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * amount),
            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * amount),
            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * amount));
    }

    QImage picture_;
    // 0 is not chosen and 1 is chosen.
    AnimatedValue* chosen_ = new AnimatedValue(0.0, this);
};

}  // namespace

// Works with QImage and no widgets or pixmaps, which suits a worker thread. A variant whose
// picture comes back null is left out of the map.
IconPicker::Pictures IconPicker::readPictures(const QString& iconsFolder) {
    Pictures pictures;
    for (const AppIcon icon : IconSwitcher::variants()) {
        QImage picture = IconSwitcher::iconImage(icon, iconsFolder);
        if (!picture.isNull()) pictures.emplace(icon, std::move(picture));
    }
    return pictures;
}

IconPicker::IconPicker(IconSwitcher& switcher, const Pictures& pictures, QWidget* parent)
    : QWidget(parent), switcher_(switcher), message_(new InkLabel(QString(), Palette::dim(), this)) {
    setObjectName(QStringLiteral("iconPicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    int column = 0;
    for (const AppIcon icon : IconSwitcher::variants()) {
        const auto picture = pictures.find(icon);
        // A null image stands for a missing picture; the tile then paints just its fill, outline
        // and name.
        auto* swatch = new Swatch(icon, picture == pictures.end() ? QImage() : picture->second, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, icon] { switcher_.select(icon); });
        grid->addWidget(swatch, 0, column);
        grid->setColumnStretch(column, 1);
        // refresh() finds a tile's icon by its index, so the tiles must be appended in the order
        // of variants().
        swatches_.append(swatch);
        ++column;
    }
    layout->addLayout(grid);
    message_->setObjectName(QStringLiteral("iconMessage"));
    message_->setWordWrap(true);
    message_->setFont(sizedFont(this, 10));
    layout->addWidget(message_);
    connect(&switcher_, &IconSwitcher::currentChanged, this, &IconPicker::refresh);
    connect(&switcher_, &IconSwitcher::messageChanged, this, &IconPicker::refresh);
    // Marks the current icon at the start. The tiles are already connected, so this first choice
    // runs through the spring too.
    refresh();
}

void IconPicker::refresh() {
    // The swatches stand in the variants' order.
    for (qsizetype index = 0; index < swatches_.size(); ++index) {
        QAbstractButton* swatch = swatches_.at(index);
        swatch->setChecked(IconSwitcher::variants().at(static_cast<std::size_t>(index)) == switcher_.current());
        swatch->QWidget::update();
    }
    message_->setText(switcher_.message());
    // A hidden label takes no room in the layout, so no gap stays under the tiles while there is
    // no message.
    message_->setVisible(!switcher_.message().isEmpty());
}
