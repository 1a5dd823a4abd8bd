#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

// The grid of filter chips, one per preset in table order: the chip of the
// current filter id (an exact match) is lit, and a click on a chip sets its
// id. The strip reads and writes the id through the host's getter and setter
// (the camera's state, an edit recipe); a host whose id changed elsewhere
// calls refresh(). As many columns of at least 104 points as fit, 7 apart.
class FilterStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinColumnWidth = 104;
    static constexpr int kSpacing = 7;

    FilterStrip(std::function<QString()> selected, std::function<void(const QString&)> select,
                QWidget* parent = nullptr);

    static int columns(int width);

    void refresh();
    // The chips in table order; the lit one is checked.
    const std::vector<QAbstractButton*>& chips() const { return chips_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    int chipHeight() const;

    std::function<QString()> selected_;
    std::function<void(const QString&)> select_;
    std::vector<QAbstractButton*> chips_;
};
