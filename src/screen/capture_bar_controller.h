#pragma once

#include "screen/screen_recorder.h"

#include <QObject>

class AppPreferences;
class Screenshot;

// Owns the floating capture bar, present exactly while it is on screen. It
// never shows during a recording and goes away when one starts.
class CaptureBarController : public QObject {
    Q_OBJECT

public:
    CaptureBarController(Screenshot& screenshot, ScreenRecorder& recorder, AppPreferences& preferences,
                         QObject* parent = nullptr)
        : QObject(parent), screenshot_(screenshot), recorder_(recorder), preferences_(preferences) {
        connect(&recorder_, &ScreenRecorder::isRecordingChanged, this, [this](bool recording) {
            if (recording) hide();
        });
    }

    bool hasPanel() const { return shown_; }

    void show() {
        if (shown_ || recorder_.isRecording()) return;
        shown_ = true;
    }
    void hide() { shown_ = false; }

private:
    Screenshot& screenshot_;
    ScreenRecorder& recorder_;
    AppPreferences& preferences_;
    bool shown_ = false;
};
