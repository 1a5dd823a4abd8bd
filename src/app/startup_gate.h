#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

class QWidget;

// Work that nothing in the window's first picture needs (the update check
// and its network stack, for one) waits behind this gate while that picture is
// being made, so that it does not hold the picture up. A gate is open unless
// closed; the application closes it at launch and opens it once the first
// picture is on screen. A closed gate opens by itself when its limit passes,
// so that a picture that never comes (a window kept hidden, a camera that
// never answers) holds nothing back for good. Main thread.
class StartupGate : public QObject {
    Q_OBJECT

public:
    explicit StartupGate(QObject* parent = nullptr);

    // Closes an open gate for at most `limit`; a gate opened once stays open.
    void close(std::chrono::milliseconds limit);
    void open();
    bool isOpen() const { return open_; }

    // Opens the gate once `window`, shown, has painted for the first time:
    // right after its first exposure, whose handling paints it.
    void openAfterFirstPaint(QWidget* window);

    // Runs `work` now when the gate is open, else once it opens, unless
    // `context` has gone by then.
    void whenOpen(QObject* context, std::function<void()> work);

Q_SIGNALS:
    void opened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    bool open_ = true;
    bool everClosed_ = false;
    QTimer limit_;
    std::vector<Waiting> waiting_;
};
