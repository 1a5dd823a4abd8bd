#pragma once

#include <QMainWindow>
#include <QPointer>

class QLabel;

// The application's one window: the main menu and the root view. It keeps
// the desktop's own title bar and frame.
class OrluneWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize kDefaultSize{1020, 1180};

    // The size a new window opens at: the default, made smaller where the
    // screen's free area is smaller, so the shutter is never off screen.
    static QSize openingSize(const QSize& availableArea);

    explicit OrluneWindow(QWidget* parent = nullptr);

    // A notice in the middle of the window, over its content (the
    // application saving a recording before it ends); empty text hides it.
    void showNotice(const QString& text);
    QString notice() const;

Q_SIGNALS:
    // The user closed the window; it is deleted afterwards.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeNotice();

    QPointer<QLabel> notice_;
};
