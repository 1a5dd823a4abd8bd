#pragma once

#include "updates/update_error.h"

#include <QFile>
#include <QObject>
#include <QUrl>

#include <expected>
#include <memory>

class HttpReply;
class HttpSession;

// One GET whose body goes straight into a new private file (0600), never
// into memory: a redirect is followed only when the feed's own rule allows it
// (ReleaseFeed::mayRedirect: never from https to http, never to plain http
// off this computer), no credentials or cookies are sent, and an answer larger
// than the cap, or other than 200, fails. The file is removed on every
// failure and on abort. Main thread.
class FileDownload : public QObject {
    Q_OBJECT

public:
    FileDownload(HttpSession& network, QUrl url, QString file, qint64 mostBytes, QObject* parent = nullptr);
    ~FileDownload() override;

    void start();
    // Stops it and removes the file; finished is not sent.
    void abort();

Q_SIGNALS:
    // downloadStatus for an answer other than 200, downloadFailed otherwise.
    void finished(const std::expected<void, UpdateError>& outcome);

private:
    bool mayRedirect(const QUrl& from, const QUrl& to);
    void take();
    void finish();
    void fail(const UpdateError& error);

    HttpSession& network_;
    const QUrl url_;
    QFile file_;
    const qint64 mostBytes_;
    std::unique_ptr<HttpReply> reply_;
    std::unique_ptr<UpdateError> failure_;
};
