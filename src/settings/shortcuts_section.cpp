/*
 * Builds a card of rows that read their state through lambdas on one shared Hotkeys object, so the
 * section holds no copy that could go stale. Three change signals lead to refresh(), which
 * refreshes the rows and then picks the footnote. The Hotkeys object is held by reference and must
 * outlive the section.
 */
#include "settings/shortcuts_section.h"

#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "settings/settings_row.h"
#include "settings/settings_group.h"

#include <QLabel>
#include <QVBoxLayout>

ShortcutsSection::ShortcutsSection(Hotkeys& hotkeys, QWidget* parent) : QWidget(parent), hotkeys_(hotkeys) {
    setObjectName(QStringLiteral("shortcutsSection"));
    Hotkeys* keys = &hotkeys_;
    QList<QWidget*> card;
    SettingsRow* enabled = SettingsRow::toggle(tr("System-wide shortcuts"), tr("Work even when Orlune is not in front"),
                                               {[keys] { return keys->enabled(); },
                                                [keys](const bool& on) { keys->setEnabled(on); }});
    rows_ << enabled;
    card << enabled;
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        SettingsRow* row = SettingsRow::info(Hotkeys::title(action), [keys, action] { return keys->describe(action); });
        rows_ << row;
        // The dividers go into the card alone, because refresh() walks rows_ and needs real rows
        // there.
        card << SettingsRow::divider() << row;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* group = SettingsGroup::section(tr("Shortcuts"), SettingsRow::column(card), this);
    // Starts empty because refresh() sets the text, so it has to exist before the call that ends
    // the constructor.
    note_ = SettingsGroup::footnote(QString(), group);
    group->layout()->addWidget(note_);
    layout->addWidget(group);

    connect(&hotkeys_, &Hotkeys::enabledChanged, this, &ShortcutsSection::refresh);
    connect(&hotkeys_, &Hotkeys::failureChanged, this, &ShortcutsSection::refresh);
    connect(&hotkeys_.preferences(), &AppPreferences::hotkeyBindingChanged, this, &ShortcutsSection::refresh);
    refresh();
}

QString ShortcutsSection::defaultNote() {
    return tr("Useful for screen recording especially: stopping a recording by clicking back into the app puts "
              "that click in the footage.");
}

void ShortcutsSection::refresh() {
    for (SettingsRow* row : rows_) row->refresh();
    // A failure outranks the default note, which returns at the first refresh after failure() is
    // empty again.
    note_->setText(hotkeys_.failure() ? hotkeys_.failure()->errorDescription() : defaultNote());
}
