#pragma once

#include <QObject>

// The screen-recording model. One instance, made at start-up; the menu-bar
// controller and the screen tab follow its recording flag.
class ScreenRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    explicit ScreenRecorder(QObject* parent = nullptr) : QObject(parent) {}

    bool isRecording() const { return isRecording_; }

Q_SIGNALS:
    void isRecordingChanged(bool isRecording);

private:
    bool isRecording_ = false;
};
