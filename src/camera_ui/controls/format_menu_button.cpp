/*
 * Shows the current capture format as the button's text and offers the current mode's formats in a
 * menu. The text follows the state's signals, while the entries are rebuilt whenever the menu is
 * about to show, so the mode and the check mark are read as they stand then. A choice goes to the
 * state through CaptureFormats, and the state's change signals relabel the button.
 */
#include "camera_ui/controls/format_menu_button.h"

#include "camera_ui/controls/capture_formats.h"
#include "core/orlune_state.h"

#include <QMenu>

FormatMenuButton::FormatMenuButton(OrluneState& state, QWidget* parent)
    : CapsuleButton(QString(), Style::glass, Size::menu, parent), state_(state), menu_(new QMenu(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setSymbol(QStringLiteral("chevron.down"));
    setSymbolTrailing(true);
    setToolTip(tr("The format captures are written in"));
    connect(menu_, &QMenu::aboutToShow, this, &FormatMenuButton::refreshMenu);
    // The menu opens as the button is pressed, under it.
    connect(this, &QAbstractButton::pressed, this, &FormatMenuButton::openMenu);
    // The label shows the current format, which depends on the mode.
    connect(&state_, &OrluneState::modeChanged, this, &FormatMenuButton::relabel);
    connect(&state_, &OrluneState::formatChanged, this, &FormatMenuButton::relabel);
    connect(&state_, &OrluneState::videoFormatChanged, this, &FormatMenuButton::relabel);
    relabel();
    // Filled once here too, so menu() has entries before the first opening.
    refreshMenu();
}

void FormatMenuButton::relabel() { setText(CaptureFormats::current(state_).toUpper()); }

void FormatMenuButton::openMenu() {
    // The menu takes the press's release: the button is no longer held.
    setDown(false);
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

void FormatMenuButton::refreshMenu() {
    menu_->clear();
    const QString current = CaptureFormats::current(state_);
    for (const QString& format : CaptureFormats::forMode(state_.mode())) {
        QAction* action = menu_->addAction(format.toUpper());
        action->setData(format);
        action->setCheckable(true);
        action->setChecked(format == current);
        // The slot keeps its own copy of the format in its original case, as the entry's text is
        // upper-cased and the loop's reference ends with the loop.
        connect(action, &QAction::triggered, this, [this, format] { CaptureFormats::choose(state_, format); });
    }
}
