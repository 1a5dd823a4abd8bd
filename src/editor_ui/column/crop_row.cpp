/*
 * Lays out the crop chips above two equally wide turn buttons and turns their clicks into signals.
 * The choice travels in a loop: a chip announces its aspect, and light marks chips only from the
 * aspect the state holds, at construction and on each aspectChanged. The chips are kept by preset
 * kind, which is how light finds the one to check.
 */
#include "editor_ui/column/crop_row.h"

#include "editor_ui/editor_state.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/symbol_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

CropRow::CropRow(const EditorState& state, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(5);
    int index = 0;
    for (const AspectPreset aspect : AspectPreset::allCases()) {
        auto* chip = new CapsuleButton(aspect.raw(), CapsuleButton::Style::choice, CapsuleButton::Size::chip, this);
        chip->setFont(sizedFont(this, 10, QFont::DemiBold));
        chip->setFocusPolicy(Qt::NoFocus);
        // An explicit small minimum overrides the one the label asks for, so three chips can share
        // a narrow column.
        chip->setMinimumWidth(10);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(chip, &QAbstractButton::clicked, this, [this, aspect] {
            Q_EMIT aspectChosen(aspect);
        });
        // Three chips fill a row: index 4 lands in row 1, column 1.
        grid->addWidget(chip, index / 3, index % 3);
        chips_[aspect.kind()] = chip;
        ++index;
    }
    for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);

    left_ = turnButton(QStringLiteral("rotate.left"));
    right_ = turnButton(QStringLiteral("rotate.right"));
    connect(left_, &QAbstractButton::clicked, this, [this] { Q_EMIT turned(-1); });
    connect(right_, &QAbstractButton::clicked, this, [this] { Q_EMIT turned(1); });
    auto* turns = new QHBoxLayout;
    turns->setContentsMargins(0, 0, 0, 0);
    turns->setSpacing(6);
    turns->addWidget(left_, 1);
    turns->addWidget(right_, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(grid);
    column->addLayout(turns);

    connect(&state, &EditorState::aspectChanged, this, &CropRow::light);
    // The signal reports later changes only, so the aspect already in the state is lit by hand.
    light(state.aspect());
}

void CropRow::light(AspectPreset chosen) {
    for (const auto& [aspect, chip] : chips_) {
        chip->setChecked(aspect == chosen);
        chip->update();
    }
}

CapsuleButton* CropRow::turnButton(const QString& symbol) {
    auto* button = new CapsuleButton(QString(), CapsuleButton::Style::raisedAccent, CapsuleButton::Size::icon, this);
    button->setObjectName(symbol);
    // The button has no text, so this name is what assistive tools read; a symbol other than
    // rotate.left is named as a right turn.
    button->setAccessibleName(symbol == QStringLiteral("rotate.left") ? tr("Turn Left") : tr("Turn Right"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setSymbol(symbol, SymbolIcons::glyphBox(12));
    return button;
}
