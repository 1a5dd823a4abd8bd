/*
 * Runs jobs one at a time on a dedicated thread by posting them to an object that lives there.
 */
#include "camera_ui/preview_render_queue.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

PreviewRenderQueue::PreviewRenderQueue(const QString& threadName)
    : thread_(std::make_unique<QThread>()), context_(new QObject) {
    thread_->setObjectName(threadName);
    context_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start(QThread::HighPriority);
}

PreviewRenderQueue::~PreviewRenderQueue() {
    // quit() lets a running job return first; wait() is needed because a QThread must not be
    // destroyed while running.
    thread_->quit();
    thread_->wait();
}

void PreviewRenderQueue::submit(std::function<void()> job) {
    QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}
