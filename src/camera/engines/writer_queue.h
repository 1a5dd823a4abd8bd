#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

// A serial queue on its own named thread: work items run one at a time, in
// the order posted. Destroying the queue drops the items not yet started,
// lets the running one end and joins the thread.
class WriterQueue {
public:
    explicit WriterQueue(const QString& name);
    ~WriterQueue();

    WriterQueue(const WriterQueue&) = delete;
    WriterQueue& operator=(const WriterQueue&) = delete;

    void post(std::function<void()> work);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;
    bool stopping_ = false;
    std::unique_ptr<QThread> thread_;
};
