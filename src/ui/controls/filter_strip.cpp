/*
 * Shows one chip per filter preset in a grid and keeps the checks in line with the id its host
 * sets. A click emits chosen and then runs light(), which sets the checks from selected_, so a
 * host that answers within the signal is already taken into account. heightForWidth and layOut
 * share columns() and chipHeight(), which keeps the height asked for equal to the grid laid out.
 */
#include "ui/controls/filter_strip.h"

#include "core/look_catalogue.h"
#include "ui/controls/capsule_button.h"

#include <QAbstractButton>

#include <algorithm>
#include <cmath>

FilterStrip::FilterStrip(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    for (const FilterPreset& preset : FilterPreset::all()) {
        // The preset's name, lit while it is the current filter.
        auto* chip = new CapsuleButton(preset.name, CapsuleButton::Style::choice, CapsuleButton::Size::chip, this);
        chip->setToolTip(preset.name);
        chip->setFocusPolicy(Qt::NoFocus);
        const QString id = preset.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            Q_EMIT chosen(id);
            light();  // a click toggled the chip; the host's selection decides
        });
        chips_.push_back(chip);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    light();
}

// n columns take n * 104 + (n - 1) * 7 points, hence the extra gap on both sides: a width of 215
// gives 222 / 111 = 2, while 214 gives 1. The result is at least 1, so callers can divide by it.
int FilterStrip::columns(int width) { return std::max(1, (width + kSpacing) / (kMinColumnWidth + kSpacing)); }

void FilterStrip::setSelected(const QString& id) {
    selected_ = id;
    light();
}

void FilterStrip::light() {
    const auto presets = FilterPreset::all();
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        // Chips and presets are matched by index, so FilterPreset::all() must keep the order and
        // number it had in the constructor.
        chips_[i]->setChecked(presets[i].id == selected_);
        chips_[i]->update();
    }
}

int FilterStrip::chipHeight() const { return chips_.empty() ? 0 : chips_.front()->sizeHint().height(); }

int FilterStrip::heightForWidth(int width) const {
    const int perRow = columns(width);
    // Rounds up: 7 chips in 2 columns make 8 / 2 = 4 rows, and no chips make 0.
    const int rows = (static_cast<int>(chips_.size()) + perRow - 1) / perRow;
    return rows > 0 ? rows * chipHeight() + (rows - 1) * kSpacing : 0;
}

QSize FilterStrip::sizeHint() const {
    const int width = 2 * kMinColumnWidth + kSpacing;
    return {width, heightForWidth(width)};
}

void FilterStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void FilterStrip::layOut() {
    const int perRow = columns(width());
    const double columnWidth = (width() - (perRow - 1) * kSpacing) / static_cast<double>(perRow);
    const int height = chipHeight();
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const int row = static_cast<int>(i) / perRow;
        const int column = static_cast<int>(i) % perRow;
        const double x = column * (columnWidth + kSpacing);
        chips_[i]->setGeometry(QRectF(x, row * (height + kSpacing), columnWidth, height).toRect());
    }
}
