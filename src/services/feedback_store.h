#pragma once

#include <QObject>
#include <QString>

// The local store of problem reports ("feedback.json" and its attachments),
// in its default folder unless another is given.
class FeedbackStore : public QObject {
    Q_OBJECT

public:
    explicit FeedbackStore(const QString& directory = {}, QObject* parent = nullptr)
        : QObject(parent), directory_(directory) {}

    QString directory() const { return directory_; }

private:
    QString directory_;
};
