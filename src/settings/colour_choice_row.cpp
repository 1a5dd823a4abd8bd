/*
 * Shows a setting as a strip of colour chips ending in a custom one, with a line of text below.
 * The row itself is generic: the two factory functions at the end supply the closures that read
 * and write the preferences. A press writes through choose() or, by way of the shared colour
 * panel, pick(); the preference's change signal then calls refresh(), which lights the chip and
 * rewrites the line. Opening the panel records the state that restore() puts back on a cancel.
 */
#include "settings/colour_choice_row.h"

#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "ui/controls/ink_label.h"
#include "settings/settings_group.h"
#include "settings/swatch_button.h"
#include "ui/controls/accent_tick.h"
#include "ui/controls/colour_panel.h"
#include "ui/painting/fonts.h"
#include "ui/painting/hex_color.h"
#include "ui/painting/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kBlockSpacing = 13;
constexpr int kChipSpacing = 9;
constexpr SwatchButton::Shape kChoiceShape{{52, 30}, 8, 6, 52};
constexpr SwatchButton::Shape kCustomShape{{44, 26}, 7, 5, 44};

// A stored colour, or the brand yellow where it does not read as one.
QColor storedColour(const QString& hex) { return colorFromHex(hex).value_or(Palette::orluneYellow()); }

// The chip of a stored choice; none (-1) when the stored text names none.
template <typename Choice, std::size_t count>
int chipOf(const std::array<Choice, count>& all, std::optional<Choice> stored) {
    return stored ? choiceIndex(all, *stored) : -1;
}

SwatchButton* chip(const QString& label, SwatchButton::Shape shape, std::function<QColor(const QWidget&)> colour,
                   QWidget* parent) {
    // The colour closure is called at each paint, not once here, so a repaint is enough to show a
    // changed colour. It is handed the button so that a colour can depend on that widget's own
    // appearance.
    return new SwatchButton(
        label, shape,
        [colour = std::move(colour)](QPainter& painter, const QRectF& area, const QWidget& button) {
            painter.fillRect(area, colour(button));
        },
        parent);
}

}  // namespace

ColourChoiceRow::ColourChoiceRow(Options options, ColourPanel& colours, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), colours_(colours),
      description_(new InkLabel(QString(), Palette::dim(), this)) {
    setObjectName(QStringLiteral("colourChoiceRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockSpacing);
    // The parameter was moved into options_, so the body has to read the member from here on.
    layout->addWidget(SettingsGroup::heading(options_.heading, this));

    auto* strip = new QHBoxLayout;
    strip->setSpacing(kChipSpacing);
    for (std::size_t index = 0; index < options_.choices.size(); ++index) {
        const Choice& choice = options_.choices.at(index);
        SwatchButton* button = chip(choice.label, kChoiceShape, choice.colour, this);
        connect(button, &QAbstractButton::clicked, this,
                [this, index = static_cast<int>(index)] { options_.choose(index); });
        strip->addWidget(button, 0, Qt::AlignVCenter);
        chips_.append(button);
    }
    SwatchButton* custom =
        chip(tr("Custom"), kCustomShape, [this](const QWidget&) { return options_.customColour(); }, this);
    custom->setToolTip(tr("Pick a colour"));
    // Opening the panel chooses nothing: only a pick does, and Cancel takes it back.
    connect(custom, &QAbstractButton::clicked, this, [this] {
        // drawn() is recorded, not chosen(): chosen() may be -1, which choose() could not write
        // back.
        before_ = Before{options_.drawn(), options_.customColour()};
        picked_ = false;
        colours_.show(options_.customColour(), this);
    });
    // The panel is shared between rows, so a pick names its requester and a row ignores the picks
    // meant for another.
    connect(&colours_, &ColourPanel::colourPicked, this, [this](const QObject* requester, const QColor& colour) {
        if (requester != this) return;
        picked_ = true;
        options_.pick(colour);
    });
    connect(&colours_, &ColourPanel::pickCancelled, this, [this](const QObject* requester) {
        if (requester == this) restore();
    });
    strip->addWidget(custom, 0, Qt::AlignVCenter);
    chips_.append(custom);
    strip->addStretch(1);
    layout->addLayout(strip);

    description_->setObjectName(QStringLiteral("colourDescription"));
    description_->setFont(sizedFont(description_, 10.5, QFont::Normal));
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::PlainText);
    layout->addWidget(description_);
    // The accent chip and every outline are drawn in the accent.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, &ColourChoiceRow::refresh);
    refresh();
}

void ColourChoiceRow::restore() {
    // Both fields are reset as they are read, so a second cancel does nothing. When no pick was
    // made the settings were never touched, and the function returns without writing.
    const std::optional<Before> before = std::exchange(before_, std::nullopt);
    if (!before || !std::exchange(picked_, false)) return;
    // pick() has to come first because it also selects the custom choice, which choose() then
    // replaces. With two choice chips the custom index is 2: if 0 was drawn before, the old colour
    // is put back and chip 0 is chosen again; if 2 was drawn, the pick alone is enough.
    options_.pick(before->custom);
    if (before->drawn != customChipIndex()) options_.choose(before->drawn);
}

void ColourChoiceRow::refresh() {
    const int chosen = options_.chosen();
    // A chosen value of -1 equals no index, so it leaves the whole strip unlit.
    for (qsizetype index = 0; index < chips_.size(); ++index) chips_.at(index)->setChosen(index == chosen);
    description_->setText(options_.description(chosen));
}

// The closures for chosen and drawn differ on purpose: the first reads the stored choice, which
// may name none, the second the choice in effect, which restore() can write back. They hold the
// preferences by pointer, so these must outlive the row.
ColourChoiceRow* ColourChoiceRow::accent(AppPreferences& preferences, ColourPanel& colours, QWidget* parent) {
    AppPreferences* p = &preferences;
    // The chips in the order of kAllAccentChoices, the custom one last.
    static_assert(kAllAccentChoices.back() == AccentChoice::custom);
    // The rows only store: the palette works the accent out from the
    // settings and announces a change of it once.
    auto* row = new ColourChoiceRow(
        {tr("Accent"),
         {{tr("Match system"), [](const QWidget&) { return Palette::systemAccent(); }},
          {tr("Orlune"), [](const QWidget&) { return Palette::orluneYellow(); }}},
         [p] { return chipOf(kAllAccentChoices, p->storedAccentChoice()); },
         [p] { return storedColour(p->accentCustom()); },
         [](int chosen) {
             // A stored choice that names none draws the brand yellow.
             if (chosen < 0) return tr("The app's own yellow.");
             // Negative values have returned above, so the cast to an unsigned index cannot wrap.
             switch (kAllAccentChoices.at(static_cast<std::size_t>(chosen))) {
             case AccentChoice::system: return tr("Follows your desktop's highlight colour.");
             case AccentChoice::custom: return tr("Click the Custom swatch again to change the colour.");
             case AccentChoice::orlune: break;
             }
             return tr("The app's own yellow.");
         },
         [p](int index) { p->setAccentChoice(kAllAccentChoices.at(static_cast<std::size_t>(index))); },
         [p](const QColor& colour) {
             // The colour is stored before the choice, so whoever hears of the switch to custom
             // already finds the new colour.
             p->setAccentCustom(hexString(colour));
             p->setAccentChoice(AccentChoice::custom);
         },
         [p] { return choiceIndex(kAllAccentChoices, p->accentChoice()); }},
        colours, parent);
    row->setObjectName(QStringLiteral("accentRow"));
    // Both settings are followed because either can change alone: a second custom pick alters the
    // colour while the choice stays custom.
    connect(p, &AppPreferences::accentChoiceChanged, row, &ColourChoiceRow::refresh);
    connect(p, &AppPreferences::accentCustomChanged, row, &ColourChoiceRow::refresh);
    return row;
}

ColourChoiceRow* ColourChoiceRow::runnerTint(AppPreferences& preferences, ColourPanel& colours, AppCommands& commands,
                                             QWidget* parent) {
    AppPreferences* p = &preferences;
    AppCommands* c = &commands;
    // The choose and pick closures each hold a copy and call it after writing, so a listener that
    // reads the preferences gets the new values. A cancel that returns to a choice chip runs both
    // closures and so posts twice.
    const auto redraw = [c] { c->post(AppNotification::orluneMenuBarIconChanged); };
    // The chips in the order of kAllRunnerTints, the custom one last.
    static_assert(kAllRunnerTints.back() == RunnerTint::custom);
    auto* row = new ColourChoiceRow(
        {tr("Tray runner"),
         {{tr("Tray"), [](const QWidget& chip) { return Palette::chrome().in(&chip); }},
          {tr("Accent"), [](const QWidget&) { return Palette::accent(); }}},
         [p] { return chipOf(kAllRunnerTints, p->storedRunnerTint()); },
         [p] { return storedColour(p->runnerColour()); },
         [](int chosen) {
             // A stored tint that names none is a fixed colour's line.
             if (chosen >= 0 && kAllRunnerTints.at(static_cast<std::size_t>(chosen)) == RunnerTint::system)
                 return tr("Matches your desktop's light or dark style, so it reads on the tray.");
             return tr("A fixed colour, whichever way the tray goes.");
         },
         [p, redraw](int index) {
             p->setRunnerTint(kAllRunnerTints.at(static_cast<std::size_t>(index)));
             redraw();
         },
         [p, redraw](const QColor& colour) {
             p->setRunnerColour(hexString(colour));
             p->setRunnerTint(RunnerTint::custom);
             redraw();
         },
         [p] { return choiceIndex(kAllRunnerTints, p->runnerTint()); }},
        colours, parent);
    row->setObjectName(QStringLiteral("runnerTintRow"));
    // These keep the row itself current when a preference changes from elsewhere; the redraw
    // notice is posted by the closures above, not from here.
    connect(p, &AppPreferences::runnerTintChanged, row, &ColourChoiceRow::refresh);
    connect(p, &AppPreferences::runnerColourChanged, row, &ColourChoiceRow::refresh);
    return row;
}
