#pragma once

#include <QMessageLogContext>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every log line written while it lives, with its category ("category: text"),
// whatever the filter rules let through; the previous handler still sees them.
class LogRecord {
public:
    LogRecord() {
        current() = this;
        previous_ = qInstallMessageHandler(&LogRecord::handle);
    }
    ~LogRecord() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    // The lines of one category, without the category.
    QStringList of(const QString& category) const {
        QStringList found;
        const QString prefix = category + QStringLiteral(": ");
        for (const QString& line : lines())
            if (line.startsWith(prefix)) found << line.mid(prefix.size());
        return found;
    }

private:
    static LogRecord*& current() {
        static LogRecord* record = nullptr;
        return record;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (LogRecord* record = current()) {
            QMutexLocker lock(&record->mutex_);
            record->lines_ << QStringLiteral("%1: %2").arg(QLatin1String(context.category ? context.category : "default"),
                                                           message);
        }
        if (LogRecord* record = current(); record && record->previous_) record->previous_(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
};
