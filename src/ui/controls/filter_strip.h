#pragma once

#include <QWidget>

#include <vector>

class QAbstractButton;

// The grid of filter chips, one per preset in table order: the chip of the
// selected filter id (an exact match) is lit, and a click on a chip announces
// its id. The strip keeps no filter of its own: its host (the camera's state,
// an edit recipe) sets the id it holds, also after a click, and a click
// changes no chip until the host has done so. As many columns of at least 104
// points as fit, 7 apart.
class FilterStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinColumnWidth = 104;
    static constexpr int kSpacing = 7;

    explicit FilterStrip(QWidget* parent = nullptr);

    static int columns(int width);

    // The id whose chip is lit; none at first.
    void setSelected(const QString& id);
    const QString& selected() const { return selected_; }
    // The chips in table order; the lit one is checked.
    const std::vector<QAbstractButton*>& chips() const { return chips_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A chip was clicked, the lit one too.
    void chosen(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void light();
    int chipHeight() const;

    QString selected_;
    std::vector<QAbstractButton*> chips_;
};
