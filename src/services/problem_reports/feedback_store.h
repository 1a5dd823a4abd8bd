#pragma once

#include "platform/files/file_error.h"
#include "services/backend/backend_error.h"
#include "services/problem_reports/feedback_entry.h"
#include "services/problem_reports/feedback_error.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <expected>
#include <optional>

class BackendClient;

// The problem reports the user sent, kept in "feedback.json" (newest first)
// in the store's folder with a private copy of each attached image in its
// "Feedback" folder; the folders are 0700 and the files 0600, as the reports
// may hold names, addresses and screenshots. A report is recorded first and
// then delivered once through the backend client, in the background; it is
// marked sent only when the backend took it. Nothing is ever sent again, at
// start-up or later. A report that cannot be saved is still delivered, and
// is then only as safe as its delivery: one that can be neither saved nor
// sent is not taken, so that the sheet keeps what the user wrote. A file that cannot be read as a whole list is moved
// aside ("feedback.json.unreadable-<time>") before the next save, so that one
// damaged entry never costs the others. Logs to "com.renholt.tamsel.feedback".
// Main thread.
class FeedbackStore final : public QObject {
    Q_OBJECT

public:
    // The default folder: the application's data folder.
    static QString defaultDirectory();

    explicit FeedbackStore(BackendClient& backend, const QString& directory = {}, QObject* parent = nullptr);

    QString directory() const { return directory_; }
    QString fileName() const;
    QString attachmentsDirectory() const;
    // Newest first.
    const QList<FeedbackEntry>& entries() const { return entries_; }

    // Whether a report would be delivered: the backend's refusal when it is
    // not set up on this computer, and a report is then only kept.
    std::expected<void, BackendError> deliverable();

    // What became of a report submit() took.
    struct Taken {
        // Set when the report could not be saved here: its delivery, then
        // all there is of it, finishing when that ends; notKept when it
        // failed too, and the report is gone from the list.
        std::optional<QFuture<std::expected<void, FeedbackError>>> unsaved;
    };

    // Records a report (texts trimmed at both ends; the image at `attachment`
    // copied) and starts its one delivery; returns before it ends. A report
    // that cannot be saved while the backend is not set up is notKept at
    // once, and nothing of it stays.
    std::expected<Taken, FeedbackError> submit(const QString& name, const QString& email, const QString& issue,
                                               const std::optional<QString>& attachment);

Q_SIGNALS:
    // A report's one delivery failed; `kept`: the report stays here,
    // unsent; else nothing of it is left.
    void deliveryFailed(const BackendError& error, bool kept);

private:
    void load();
    std::optional<QString> copyAttachment(const QString& source) const;
    std::expected<void, FileError> save();
    // Delivers `entry`; the future tells of an unsaved one (`notSaved`: why
    // it could not be saved).
    QFuture<std::expected<void, FeedbackError>> deliver(const FeedbackEntry& entry,
                                                        const std::optional<QString>& attachment,
                                                        const std::optional<QString>& notSaved);
    // Takes an entry that is neither saved nor sent out of the list, and its
    // attachment's copy with it.
    void forget(const QUuid& id);
    void markSent(const QUuid& id);

    BackendClient& backend_;
    QString directory_;
    QList<FeedbackEntry> entries_;
    // A file that was there but could not be read as a list, to move aside
    // before the first save overwrites it.
    bool setAsideBeforeSaving_ = false;
};
