#pragma once

#include "core/preference_choices.h"

#include <QImage>
#include <QWidget>

#include <map>

class IconSwitcher;
class QAbstractButton;
class QLabel;

// The application icons as a row of five swatches sharing the width, the
// chosen one outlined in the accent colour, and under them the switcher's
// last failure. A tap selects the icon through the switcher.
class IconPicker : public QWidget {
    Q_OBJECT

public:
    using Pictures = std::map<AppIcon, QImage>;

    // `pictures` holds the read picture of each variant that has one (read
    // on a worker by whoever makes the picker); a variant without one shows
    // an empty tile and can still be chosen.
    IconPicker(IconSwitcher& switcher, const Pictures& pictures, QWidget* parent = nullptr);

    // One swatch per variant, in the switcher's order.
    QList<QAbstractButton*> swatches() const { return swatches_; }
    QLabel* messageLabel() const { return message_; }
    // Every picture of the variants, read from a folder (for a worker).
    static Pictures readPictures(const QString& iconsFolder);

private:
    void refresh();

    IconSwitcher& switcher_;
    QList<QAbstractButton*> swatches_;
    QLabel* message_;
};
