#include "core/serial_work_queue.h"

#include "platform/system/thread_niceness.h"

namespace {

// How much further back a queue below normal priority stands. The idle
// priority needs nothing here: Qt gives that thread the idle policy itself.
int nicenessSteps(QThread::Priority priority) {
    switch (priority) {
    case QThread::LowestPriority: return 10;
    case QThread::LowPriority: return 5;
    default: return 0;
    }
}

}  // namespace

SerialWorkQueue::SerialWorkQueue(const QString& threadName, QThread::Priority priority)
    : thread_(QThread::create([this, priority] {
          ThreadNiceness::lowerCurrentThread(nicenessSteps(priority));
          run();
      })) {
    thread_->setObjectName(threadName);
    thread_->start(priority);
}

SerialWorkQueue::~SerialWorkQueue() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(items_);
    }
    wake_.notify_all();
    // The dropped items release what they hold here, outside the lock, while
    // the running one may still be at work.
    dropped.clear();
    thread_->wait();
}

void SerialWorkQueue::post(std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        items_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void SerialWorkQueue::run() {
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
