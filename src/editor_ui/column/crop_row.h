#pragma once

#include "editing/image_adjustments.h"

#include <QWidget>

#include <map>

class CapsuleButton;
class EditorState;

// The content of the editor's "Crop" card: a chip per crop preset in three
// columns (the chosen one lit) and the two quarter-turn buttons. It only
// announces presses; the editor changes the recipe.
class CropRow final : public QWidget {
    Q_OBJECT

public:
    explicit CropRow(const EditorState& state, QWidget* parent = nullptr);

    CapsuleButton* chip(AspectPreset aspect) const { return chips_.at(aspect.kind()); }
    CapsuleButton* turnLeftButton() const { return left_; }
    CapsuleButton* turnRightButton() const { return right_; }

Q_SIGNALS:
    void aspectChosen(AspectPreset aspect);
    // -1 for a quarter turn anticlockwise, +1 clockwise.
    void turned(int quarters);

private:
    void light(AspectPreset chosen);
    CapsuleButton* turnButton(const QString& symbol);

    std::map<AspectPreset::Kind, CapsuleButton*> chips_;
    CapsuleButton* left_;
    CapsuleButton* right_;
};
