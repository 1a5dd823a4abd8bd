/*
 * Assembles the appearance card and binds its two chip rows to the preferences. Each chip row
 * reads through one callback and writes through another, and is refreshed by the matching change
 * signal, so a value set elsewhere shows up as well. The backdrop and colour rows are handed the
 * preferences directly and need no connection here. The rest is layout, with the gaps given by
 * hand.
 */
#include "settings/appearance_section.h"

#include "core/app_preferences.h"
#include "settings/backdrop_row.h"
#include "settings/colour_choice_row.h"
#include "settings/settings_row.h"
#include "ui/painting/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <optional>

namespace {

// A one-point hairline across (or down) the card.
class Hairline : public QWidget {
public:
    // Only the thickness is fixed; the length is left to the layout.
    Hairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("lookHairline"));
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is looked up at each paint, so a repaint picks up the colour then in force.
        painter.fillRect(rect(), Palette::hairline().in(this));
    }
};

// The gaps are separate items because the section's layout has a spacing of 0.
void addHairline(QVBoxLayout* layout, QWidget* parent, int above, int below) {
    layout->addSpacing(above);
    layout->addWidget(new Hairline(Qt::Horizontal, parent));
    layout->addSpacing(below);
}

}  // namespace

AppearanceSection::AppearanceSection(AppPreferences& preferences, ColourPanel& colours, AppCommands& commands,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("appearanceSection"));
    // The callbacks below keep this pointer, so the preferences must outlive the rows.
    AppPreferences* p = &preferences;
    // A stored theme or placement that names none lights no chip (the window
    // follows the desktop, and keeps its bar at the top).
    theme_ = SettingsRow::segmentedChoice<std::optional<Appearance>>(
        tr("Theme"),
        {[p] { return p->storedAppearance(); },
         [p](const std::optional<Appearance>& value) {
             // The optional type is there for reading, where no chip may match. An empty value has
             // nothing to store and is ignored.
             if (value) p->setAppearance(*value);
         }},
        {{Appearance::light, QStringLiteral("light")},
         {Appearance::system, QStringLiteral("system")},
         {Appearance::dark, QStringLiteral("dark")}},
        this);
    navigation_ = SettingsRow::segmentedChoice<std::optional<NavigationPlacement>>(
        tr("Navigation"),
        {[p] { return p->navigationPlacement(); },
         [p](const std::optional<NavigationPlacement>& value) {
             if (value) p->setNavigationPlacement(*value);
         }},
        {{NavigationPlacement::top, QStringLiteral("top")}, {NavigationPlacement::side, QStringLiteral("side")}}, this);
    backdrop_ = new BackdropRow(preferences, this);
    accent_ = ColourChoiceRow::accent(preferences, colours, this);
    runnerTint_ = ColourChoiceRow::runnerTint(preferences, colours, commands, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(theme_);
    layout->addWidget(navigation_);
    // One line between the choices and the backdrop: two, one under the
    // other, read as an empty band.
    addHairline(layout, this, 11, 16);
    layout->addWidget(backdrop_);

    auto* split = new QHBoxLayout;
    // The tile names need the block's 13 points above the colour headings.
    split->setContentsMargins(0, 13, 0, 6);
    split->setSpacing(0);
    // Both colour rows have a stretch of 1 and share what the hairline and its gaps leave: of a
    // width of 649, 24 + 1 + 24 go, and each row gets 300 if its contents allow.
    split->addWidget(accent_, 1, Qt::AlignTop);
    split->addSpacing(24);
    // Added without an alignment, unlike the rows beside it, so it spans the full height of the
    // split.
    split->addWidget(new Hairline(Qt::Vertical, this));
    split->addSpacing(24);
    split->addWidget(runnerTint_, 1, Qt::AlignTop);
    layout->addLayout(split);

    connect(p, &AppPreferences::appearanceChanged, theme_, &SettingsRow::refresh);
    connect(p, &AppPreferences::navigationPlacementChanged, navigation_, &SettingsRow::refresh);
}
