/*
 * Builds one colour dialog on the first show(), reuses it afterwards, and passes its colour
 * changes through picked() to the latest callback.
 */
#include "ui/colour_panel.h"

#include <QColorDialog>

ColourPanel::ColourPanel(QObject* parent) : QObject(parent) {}

// Defined here, where QColorDialog is a complete type, as the unique_ptr needs to delete it.
ColourPanel::~ColourPanel() = default;

void ColourPanel::show(const QColor& current, std::function<void(const QColor&)> onPick) {
    onPick_ = std::move(onPick);
    if (!panel_) {
        panel_ = std::make_unique<QColorDialog>();
        panel_->setWindowTitle(QStringLiteral("Colours"));
        panel_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        connect(panel_.get(), &QColorDialog::currentColorChanged, this, &ColourPanel::picked);
    }
    panel_->setOption(QColorDialog::ShowAlphaChannel, false);
    {
        // Presetting the panel is not a pick.
        const QSignalBlocker quiet(panel_.get());
        // The new callback is already set, so an unblocked signal would hand it the preset colour.
        panel_->setCurrentColor(current);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void ColourPanel::picked(const QColor& color) {
    if (onPick_) onPick_(color);
}
