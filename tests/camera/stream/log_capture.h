/*
 * Routes Qt's process-wide message handler to the living capture through a static pointer, since a
 * handler is a plain function without an object. Matching messages are stored under a mutex, as Qt
 * may log from several threads.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records the messages of one logging category while it lives (and still
// lets the previous handler see them).
class LogCapture {
public:
    explicit LogCapture(QString category) : category_(std::move(category)) {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const {
        QMutexLocker lock(&mutex_);
        return messages_;
    }
    // Compares whole messages: a part of a logged line is not found.
    bool contains(const QString& text) const { return messages().contains(text); }

private:
    // There is one pointer for the process, so captures must not overlap: the one that ends sets
    // it to null.
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        LogCapture* capture = current();
        if (capture && context.category && capture->category_ == QLatin1String(context.category)) {
            QMutexLocker lock(&capture->mutex_);
            capture->messages_ << message;
        }
        if (capture && capture->previous_) capture->previous_(type, context, message);
    }

    QString category_;
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList messages_;
};
