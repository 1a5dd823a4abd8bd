#pragma once

#include "editor_ui/crop_aspect.h"

#include <QWidget>

#include <map>

class CapsuleButton;
class EditorState;
class QToolButton;

// The content of the editor's "Crop" card: a chip per crop preset in three
// columns (the chosen one lit) and the two quarter-turn buttons. It only
// announces presses; the editor changes the recipe.
class CropRow final : public QWidget {
    Q_OBJECT

public:
    explicit CropRow(const EditorState& state, QWidget* parent = nullptr);

    CapsuleButton* chip(CropAspect aspect) const { return chips_.at(aspect); }
    QToolButton* turnLeftButton() const { return left_; }
    QToolButton* turnRightButton() const { return right_; }

Q_SIGNALS:
    void aspectChosen(CropAspect aspect);
    // -1 for a quarter turn anticlockwise, +1 clockwise.
    void turned(int quarters);

private:
    void light(CropAspect chosen);
    QToolButton* turnButton(const QString& symbol);

    std::map<CropAspect, CapsuleButton*> chips_;
    QToolButton* left_;
    QToolButton* right_;
};
