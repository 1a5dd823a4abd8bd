/*
 * Offers the backdrops as a strip of small painted tiles. A click only stores the choice in the
 * preferences; the tile lights up when their change signal comes back through refresh(). A change
 * made elsewhere therefore takes the same path. Tiles and backdrops are matched by position.
 */
#include "settings/backdrop_row.h"

#include "core/app_preferences.h"
#include "settings/settings_group.h"
#include "settings/backdrop_tile.h"
#include "settings/swatch_button.h"
#include "ui/painting/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kBlockSpacing = 13;
constexpr int kTileSpacing = 9;
constexpr int kNameGap = 6;
// Short of room (the window at its narrowest) the tiles narrow to this
// rather than wrap or scroll.
constexpr int kNarrowestTile = 46;

Timing outlineTiming() { return Timing::easeInOut(0.3); }

}  // namespace

BackdropRow::BackdropRow(AppPreferences& preferences, QWidget* parent) : QWidget(parent), preferences_(preferences) {
    setObjectName(QStringLiteral("backdropRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockSpacing);
    layout->addWidget(SettingsGroup::heading(tr("Backdrop"), this));
    auto* strip = new QHBoxLayout;
    strip->setSpacing(kTileSpacing);
    const SwatchButton::Shape shape{BackdropTile::kSize, BackdropTile::kRadius, kNameGap,
                                    kNarrowestTile};
    for (const Backdrop backdrop : kAllBackdrops) {
        // The colour scheme, pixel ratio and size are taken from the chip at each paint, so the
        // picture is made for the screen and theme it is shown in.
        auto* tile = new SwatchButton(
            name(backdrop), shape,
            [backdrop](QPainter& painter, const QRectF& area, const QWidget& chip) {
                painter.drawImage(area.topLeft(), BackdropTile::paint(backdrop, Palette::colorSchemeOf(&chip),
                                                                               chip.devicePixelRatioF(), area.size()));
            },
            this);
        tile->setObjectName(QStringLiteral("backdropTile"));
        connect(tile, &QAbstractButton::clicked, this,
                [this, backdrop] { preferences_.setBackdrop(backdrop); });
        strip->addWidget(tile, 0, Qt::AlignVCenter);
        // refresh() relies on this order being that of kAllBackdrops.
        tiles_.append(tile);
    }
    // Takes up the spare width, so the tiles stay together at the leading edge.
    strip->addStretch(1);
    layout->addLayout(strip);
    connect(&preferences_, &AppPreferences::backdropChanged, this, [this] { refresh(true); });
    // The first state is set without a transition, as nothing has been shown yet.
    refresh(false);
}

// The switch has no default, so a compiler can warn when a new backdrop lacks a name. A value
// outside the enumeration gets an empty string.
QString BackdropRow::name(Backdrop backdrop) {
    switch (backdrop) {
    case Backdrop::plain: return tr("Plain");
    case Backdrop::sunrise: return tr("Sunrise");
    case Backdrop::dusk: return tr("Dusk");
    case Backdrop::bloom: return tr("Bloom");
    case Backdrop::ember: return tr("Ember");
    case Backdrop::orchid: return tr("Orchid");
    case Backdrop::mint: return tr("Mint");
    case Backdrop::graphite: return tr("Graphite");
    case Backdrop::wallpaper: return tr("Wallpaper");
    }
    return {};
}

void BackdropRow::refresh(bool animated) {
    // A stored backdrop that names none lights no tile (the window draws the plain one).
    const std::optional<Backdrop> stored = preferences_.storedBackdrop();
    for (qsizetype index = 0; index < tiles_.size(); ++index) {
        // An empty optional equals no backdrop, so every tile comes out unlit.
        const bool lit = kAllBackdrops.at(static_cast<std::size_t>(index)) == stored;
        // An animated refresh touches only tiles whose state changes: going from dusk to mint,
        // those two. A plain one sets each tile, whatever it showed before.
        if (lit != tiles_.at(index)->isChosen() || !animated)
            tiles_.at(index)->setChosen(lit, animated ? std::optional(outlineTiming()) : std::nullopt);
    }
}
