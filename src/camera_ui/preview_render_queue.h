#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

// A serial queue on its own named thread: jobs run one after another, in the
// order submitted. Destroying the queue waits for the job that is running, if
// any, and drops those not yet started.
class PreviewRenderQueue {
public:
    explicit PreviewRenderQueue(const QString& threadName);
    ~PreviewRenderQueue();

    PreviewRenderQueue(const PreviewRenderQueue&) = delete;
    PreviewRenderQueue& operator=(const PreviewRenderQueue&) = delete;

    // Any thread.
    void submit(std::function<void()> job);

private:
    std::unique_ptr<QThread> thread_;
    QObject* context_;  // lives on thread_, deleted when it finishes
};
