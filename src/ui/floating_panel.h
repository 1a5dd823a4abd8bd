#pragma once

#include <QWidget>

// A borderless window that floats above ordinary windows on every desktop and
// never takes the focus or the pointer: clicks on it reach whatever lies
// below, and showing it activates nothing. Its background is transparent; the
// content paints what shows.
class FloatingPanel : public QWidget {
    Q_OBJECT

public:
    explicit FloatingPanel(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
