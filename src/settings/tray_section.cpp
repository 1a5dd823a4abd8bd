/*
 * Shows the tray settings as a switch and a details column that appears with it. Controls write to
 * the shared AppPreferences, whose change signals lead back to refresh(), so the widgets follow
 * the stored values whoever changed them. Changes of glyph, facing or animation made here also
 * pass through iconChanged(), which posts to AppCommands. Both objects are held by reference and
 * must outlive the section.
 */
#include "settings/tray_section.h"

#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "settings/facing_button.h"
#include "settings/settings_group.h"
#include "settings/settings_row.h"
#include "ui/controls/focus_wheel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

TraySection::TraySection(AppPreferences& preferences, AppCommands& commands, bool trayHostPresent, QWidget* parent)
    : QWidget(parent), preferences_(preferences), commands_(commands) {
    setObjectName(QStringLiteral("traySection"));
    AppPreferences* p = &preferences_;
    // The root view shows or removes the item when the setting changes.
    SettingsRow* enabled = SettingsRow::toggle(
        tr("Show in the tray"), tr("Take a shot or start a recording without the window"),
        {[p] { return p->menuBarEnabled(); }, [p](const bool& on) { p->setMenuBarEnabled(on); }});
    // Read when the last window closes.
    SettingsRow* onClose = SettingsRow::menu<OnClose>(
        tr("When the window closes"), tr("Whether Orlune keeps running in the tray"),
        {[p] { return p->onClose(); }, [p](const OnClose& choice) { p->setOnClose(choice); }},
        {{OnClose::menuBar, tr("Keep running in the tray")}, {OnClose::quit, tr("Quit Orlune")}});
    SettingsRow* animation = SettingsRow::menu<bool>(
        tr("Animation"), tr("The icon turns gently, recording or not"),
        {[p] { return p->menuBarAnimates(); },
         [this](const bool& on) {
             // The setting is stored before the notification goes out, so whoever reads it in
             // response finds the new value.
             preferences_.setMenuBarAnimates(on);
             iconChanged();
         }},
        {{true, tr("On")}, {false, tr("Off")}});
    // The icon row is a plain widget and not in this list, so refresh() updates its picker and
    // button separately and visibleRows() leaves it out.
    rows_ << enabled << onClose << animation;

    details_ = SettingsRow::column({SettingsRow::divider(), SettingsRow::divider(), onClose, SettingsRow::divider(),
                                    buildIconRow(), SettingsRow::divider(), animation});
    details_->setObjectName(QStringLiteral("trayDetails"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* group = SettingsGroup::section(tr("Tray"), SettingsRow::column({enabled, details_}), this);
    hostNote_ = SettingsGroup::footnote(tr("This desktop shows no tray icons, so the item stays hidden."), group);
    // Needs hostNote_ to exist already, since it sets that label's visibility.
    setTrayHostPresent(trayHostPresent);
    group->layout()->addWidget(hostNote_);
    layout->addWidget(group);

    connect(&preferences_, &AppPreferences::menuBarEnabledChanged, this, &TraySection::refresh);
    connect(&preferences_, &AppPreferences::onCloseChanged, this, &TraySection::refresh);
    connect(&preferences_, &AppPreferences::menuBarIconChanged, this, &TraySection::refresh);
    connect(&preferences_, &AppPreferences::menuBarFacesLeftChanged, this, &TraySection::refresh);
    connect(&preferences_, &AppPreferences::menuBarAnimatesChanged, this, &TraySection::refresh);
    // Comes last because it uses details_, facing_ and glyphs_; the latter two are set by
    // buildIconRow().
    refresh();
}

QString TraySection::glyphLabel(MenuBarIcon icon) { return runnerName(icon); }

bool TraySection::canTurn(MenuBarIcon icon) {
    // There is no default case, so a compiler can warn when a new glyph is not sorted into either
    // group.
    switch (icon) {
    case MenuBarIcon::cat:
    case MenuBarIcon::beagle:
    case MenuBarIcon::horse:
    case MenuBarIcon::frog:
    case MenuBarIcon::bike:
    case MenuBarIcon::hike: return true;
    case MenuBarIcon::tamsel:
    case MenuBarIcon::film:
    case MenuBarIcon::liftbro: return false;
    }
    // Reached only by a value outside the listed glyphs, which then counts as one that cannot
    // turn.
    return false;
}

QImage TraySection::preview(MenuBarIcon icon) {
    const QString path = runnerFramePath(icon);
    // An empty path yields a null image without trying to load anything; a file that cannot be
    // read also gives a null image.
    return path.isEmpty() ? QImage() : QImage(path);
}

QList<SettingsRow*> TraySection::visibleRows() const {
    QList<SettingsRow*> shown;
    for (SettingsRow* row : rows_) {
        // Asks whether the row would show if the section did, so the answer holds before the
        // window is open. Hidden parents count: with details_ hidden, the close and animation rows
        // drop out.
        if (row->isVisibleTo(this)) shown.append(row);
    }
    return shown;
}

SettingsRow* TraySection::row(const QString& title) const { return SettingsRow::named(rows_, title); }

QWidget* TraySection::buildIconRow() {
    // Laid out as a menu row is, with the facing button before the picker.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("iconRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(SettingsRow::kHorizontalPadding, SettingsRow::kVerticalPadding,
                               SettingsRow::kHorizontalPadding, SettingsRow::kVerticalPadding);
    layout->setSpacing(10);
    layout->addWidget(SettingsRow::titleBlock(tr("Icon"), tr("Which glyph sits in the tray, and which way it faces"), row),
                      1);
    facing_ = new FacingButton(row);
    layout->addWidget(facing_, 0, Qt::AlignVCenter);
    glyphs_ = new FocusWheel<QComboBox>(row);
    glyphs_->setObjectName(QStringLiteral("glyphPicker"));
    glyphs_->setAccessibleName(tr("Icon"));
    glyphs_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The picker lists the glyphs in their enum's order: an entry's index is its glyph's.
    for (const MenuBarIcon icon : kAllMenuBarIcons) glyphs_->addItem(glyphLabel(icon));
    layout->addWidget(glyphs_, 0, Qt::AlignVCenter);
    iconRow_ = row;

    connect(facing_, &QAbstractButton::clicked, this, [this] {
        // Flips the stored value and not a state of the button, so the two cannot drift apart.
        preferences_.setMenuBarFacesLeft(!preferences_.menuBarFacesLeft());
        iconChanged();
    });
    // Choosing a glyph leaves the facing as it is.
    connect(glyphs_, &QComboBox::activated, this, [this](int index) {
        // Without this check a negative index would turn into a huge one in the cast below.
        if (index < 0) return;
        preferences_.setMenuBarIcon(kAllMenuBarIcons.at(static_cast<std::size_t>(index)));
        iconChanged();
    });
    return row;
}

void TraySection::iconChanged() { commands_.post(AppNotification::orluneMenuBarIconChanged); }

void TraySection::refresh() {
    for (SettingsRow* row : rows_) row->refresh();
    // The dependent rows share this one parent, so a single call shows or hides them together.
    details_->setVisible(preferences_.menuBarEnabled());
    const MenuBarIcon icon = preferences_.menuBarIcon();
    {
        // Keeps the picker from signalling a selection that only mirrors the setting; the blocker
        // ends with this scope, and the picker's signals work again after it.
        const QSignalBlocker quiet(glyphs_);
        glyphs_->setCurrentIndex(choiceIndex(kAllMenuBarIcons, icon));
    }
    facing_->setVisible(canTurn(icon));
    // The preview is the same for both directions, so the facing is passed beside it. A glyph that
    // cannot turn still gets its picture, though its button is hidden.
    facing_->setGlyph(preview(icon), preferences_.menuBarFacesLeft());
}

// Affects the note alone: the switch and the rows can still be used without a tray host.
void TraySection::setTrayHostPresent(bool present) { hostNote_->setVisible(!present); }
