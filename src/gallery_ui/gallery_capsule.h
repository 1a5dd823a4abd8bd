#pragma once

#include <QColor>
#include <QPushButton>

// A flat button drawn as a capsule: an optional glyph and the title in one
// colour on a fill, with 10 pt of room left and right and 6 pt above and
// below (the Select/Done button has 5). Painted by hand rather than by a
// style sheet, whose style costs more to set up than the whole bar.
class GalleryCapsule final : public QPushButton {
    Q_OBJECT

public:
    GalleryCapsule(const QString& title, QWidget* parent = nullptr);

    // The title's (and glyph's) colour and the capsule's fill.
    void setColours(const QColor& ink, const QColor& fill);
    void setVerticalPadding(int pixels);
    QColor ink() const { return ink_; }
    QColor fill() const { return fill_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor ink_;
    QColor fill_;
    int verticalPadding_ = 6;
};
