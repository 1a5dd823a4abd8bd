/*
 * Wraps one QColorDialog, built on the first show() and reused after that, and passes its signals
 * on under the name of the latest requester.
 */
#include "ui/controls/colour_panel.h"

#include <QColorDialog>

ColourPanel::ColourPanel(QObject* parent) : QObject(parent) {}

// Defined here because unique_ptr needs the complete QColorDialog type to delete it.
ColourPanel::~ColourPanel() = default;

void ColourPanel::show(const QColor& current, const QObject* requester) {
    requester_ = requester;
    if (!panel_) {
        panel_ = std::make_unique<QColorDialog>();
        panel_->setWindowTitle(QStringLiteral("Colours"));
        // With OK and Cancel: a colour tried is not a colour chosen.
        panel_->setOptions(QColorDialog::DontUseNativeDialog);
        connect(panel_.get(), &QColorDialog::currentColorChanged, this, [this](const QColor& colour) {
            // requester_ turns null when the requester is destroyed, and the panel's changes are
            // then dropped.
            if (requester_) Q_EMIT colourPicked(requester_, colour);
        });
        connect(panel_.get(), &QDialog::rejected, this, [this] {
            if (requester_) Q_EMIT pickCancelled(requester_);
        });
    }
    panel_->setOption(QColorDialog::ShowAlphaChannel, false);
    {
        // Presetting the panel is not a pick.
        const QSignalBlocker quiet(panel_.get());
        panel_->setCurrentColor(current);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}
