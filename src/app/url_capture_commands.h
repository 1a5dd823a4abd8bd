#pragma once

#include <QObject>

class AppCommands;
class Screenshot;

// Carries out the URL commands "capture-area" and "capture-window": a region
// screenshot and a window screenshot through the screenshot engine, as the
// hot keys "shotRegion" and "shotWindow" take them. Lives as long as the
// application, so a desktop shortcut or a launcher can bind
// `orlune orlune://capture-area` whether or not the window is open.
class UrlCaptureCommands : public QObject {
    Q_OBJECT

public:
    UrlCaptureCommands(AppCommands& commands, Screenshot& screenshot, QObject* parent = nullptr);
};
