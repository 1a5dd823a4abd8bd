/*
 * Runs posted closures one at a time on a dedicated thread: post() appends under the mutex and
 * wakes run(), which executes each item unlocked, so work may itself post more.
 */
#include "camera/engines/writer_queue.h"

#include <QThread>

WriterQueue::WriterQueue(const QString& name) : thread_(QThread::create([this] { run(); })) {
    thread_->setObjectName(name);
    thread_->start();
}

WriterQueue::~WriterQueue() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Swapped out so that the dropped closures are destroyed after the lock is released.
        dropped.swap(items_);
    }
    wake_.notify_all();
    thread_->wait();
}

void WriterQueue::post(std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        items_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void WriterQueue::run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !items_.empty(); });
            if (stopping_) return;
            work = std::move(items_.front());
            items_.pop_front();
        }
        work();
    }
}
