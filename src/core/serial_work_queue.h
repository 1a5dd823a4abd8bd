#pragma once

#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// A serial queue on a named thread of its own: work items run one at a time,
// in the order posted, from any thread. Destroying the queue drops the items
// not yet started, lets the running one end and joins the thread; an item
// posted while the queue is being destroyed is dropped too.
class SerialWorkQueue {
public:
    explicit SerialWorkQueue(const QString& threadName, QThread::Priority priority = QThread::InheritPriority);
    ~SerialWorkQueue();

    SerialWorkQueue(const SerialWorkQueue&) = delete;
    SerialWorkQueue& operator=(const SerialWorkQueue&) = delete;

    // Any thread, also from a running item.
    void post(std::function<void()> work);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;  // guarded by mutex_
    bool stopping_ = false;                    // guarded by mutex_
    std::unique_ptr<QThread> thread_;
};
