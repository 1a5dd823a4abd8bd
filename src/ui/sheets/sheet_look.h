#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

// What the transcript and problem-report sheets draw alike: the sheet's
// ground, the header's badge, the divider, the input well and styled text.
namespace SheetLook {

// `label` in the kit's type at `pixels` and `weight`, in `ink`.
void style(QLabel* label, double pixels, QFont::Weight weight, const QColor& ink);
// A one-pixel line in the hairline colour; restyle() keeps it in the scheme.
QWidget* makeDivider(QWidget* parent);
void restyleDivider(QWidget* divider);
// Fills the whole widget with the sheet colour.
void paintGround(QWidget* widget);

// A rounded recessed well behind a text field, with a hairline edge; the
// field inside draws no frame or ground of its own.
class InputWell final : public QWidget {
public:
    InputWell(QWidget* field, int horizontal, int vertical, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace SheetLook
