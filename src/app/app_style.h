#pragma once

#include <QProxyStyle>

// The application's style: the desktop's own, except that the arrows a tool
// bar or the menu bar shows when its items overflow are read the first time
// one is drawn, not when the bar is made. Reading them is the first image
// file the process reads through Qt's image reader, which then loads every
// image-format plug-in to ask each whether it knows the file; the window's
// menu bar would pay that while the first window is built, for an arrow that
// is seldom shown.
class AppStyle : public QProxyStyle {
public:
    // Takes ownership of base.
    explicit AppStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
