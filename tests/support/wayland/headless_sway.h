#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A sway compositor on wlroots' headless backend (no screen, no input
// device, software rendering), with one output of the background's size
// (kOutputSize unless a test needs another) showing `background` (through swaybg). Sway refuses to run as root: run as root, it
// runs as nobody, in a runtime folder of its own that only it and root can
// enter; its clients name its socket by its absolute path (display()).
// whyNot() says why it is not running.
class HeadlessSway {
public:
    static constexpr QSize kOutputSize{1280, 720};
    static inline const QString kOutputName = QStringLiteral("HEADLESS-1");

    explicit HeadlessSway(const QImage& background);
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    bool isRunning() const { return whyNot_.isEmpty(); }
    const QString& whyNot() const { return whyNot_; }

    // For WAYLAND_DISPLAY.
    QString display() const;
    // swaymsg's answer to `arguments` (JSON), empty when it gave none.
    QByteArray message(const QStringList& arguments) const;
    // The output as it shows now (grim), null when it could not be read.
    QImage picture() const;
    // What sway wrote, for a failure's message.
    QString log();

private:
    bool start(const QImage& background);
    QString ipcSocket() const;

    QTemporaryDir folder_;
    QProcess sway_;
    QString whyNot_;
};
