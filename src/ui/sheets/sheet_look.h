#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

// What the sheets draw alike inside their frame (sheet_frame.h): the
// divider, the input well and text in the kit's type.
namespace SheetLook {

// `label` in the kit's type at `pixels` and `weight`, in `ink`.
void style(QLabel* label, double pixels, QFont::Weight weight, const QColor& ink);
// A one-pixel line in the hairline colour; restyle() keeps it in the scheme.
QWidget* makeDivider(QWidget* parent);
void restyleDivider(QWidget* divider);

// A rounded recessed well behind a text field, with a hairline edge; the
// field inside draws no frame or ground of its own.
class InputWell final : public QWidget {
public:
    InputWell(QWidget* field, int horizontal, int vertical, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace SheetLook
