#pragma once

#include "screen/screenshot_error.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>

class AppPreferences;
class PhotoLibrary;

// The screenshot engine: one instance for the process, shared by the
// menu-bar controller and the root view, which connects its hooks.
class Screenshot : public QObject {
    Q_OBJECT

public:
    // The kinds of screenshot, in this order.
    enum class Shape { region, window, display, scrolling };

    // A taken screenshot.
    struct Shot {
        QUuid id;
        QString url;  // the saved file
        QImage image;
        QDateTime takenAt;
    };

    explicit Screenshot(AppPreferences& preferences, QObject* parent = nullptr)
        : QObject(parent), preferences_(preferences) {}

    AppPreferences& preferences() const { return preferences_; }

    // When set (and the setting asks for it) screenshots also go to the photo library.
    PhotoLibrary* photos = nullptr;
    // Called with the saved file after every saved screenshot.
    std::function<void(const QString& savedFile)> onSaved;
    // Called when the user pins a preview.
    std::function<void(const Shot& shot)> onPin;
    // Called with the capture region when a scrolling capture begins.
    std::function<void(const QRect& region)> showScrollingBar;

    // Starts a screenshot of that shape and returns at once; nothing is
    // reported to the caller. Not available yet: no shot is taken.
    void take(Shape) {}

    // Writes the picture as a PNG file into the screenshot folder, named
    // "Orlune Screenshot <yyyy-MM-dd 'at' h.mm.ss a>.png" (numbered when the
    // name is taken; never replacing a file). The saved file, or why not.
    std::expected<QString, ScreenshotError> write(const QImage& image,
                                                  const QDateTime& takenAt = QDateTime::currentDateTime()) const;
    static QString fileName(const QDateTime& takenAt);

private:
    AppPreferences& preferences_;
};
