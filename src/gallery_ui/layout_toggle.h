#pragma once

#include <QWidget>

class AppPreferences;

// The grid/list switch of the gallery: two segments bound to the stored
// gallery layout setting; a stored value that names neither lights neither.
class LayoutToggle final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSegment{24, 20};

    explicit LayoutToggle(AppPreferences& preferences, QWidget* parent = nullptr);

    // The lit segment: 0 grid, 1 list, -1 none.
    int litSegment() const;
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppPreferences& preferences_;
};
