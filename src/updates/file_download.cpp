#include "updates/file_download.h"

#include "platform/files/private_folder.h"
#include "updates/release_feed.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>

namespace {

// A stalled transfer, not a slow one, is given up.
constexpr std::chrono::seconds kStallLimit{60};
constexpr int kMostRedirects = 10;
// What the network thread may read ahead of the file. Unbounded, a fast
// server fills memory instead of the file, and the network thread, never
// short of data, gets to an abort only once the sender pauses.
constexpr qint64 kReadAhead = 1 << 20;

QString tooLarge() { return QStringLiteral("The download is larger than expected."); }
QString refusedRedirect(const QUrl& to) {
    return QStringLiteral("The download was sent on to an address it may not use (%1).")
        .arg(to.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
}

}  // namespace

FileDownload::FileDownload(QNetworkAccessManager& network, QUrl url, QString file, qint64 mostBytes, QObject* parent)
    : QObject(parent), network_(network), url_(std::move(url)), file_(std::move(file)), mostBytes_(mostBytes) {}

FileDownload::~FileDownload() { abort(); }

void FileDownload::start() {
    QFile::remove(file_.fileName());  // a part a crash left behind
    if (const auto made = PrivateFolder::createFile(file_.fileName()); !made) {
        fail(UpdateError::downloadFailed(made.error().errorDescription()));
        return;
    }
    if (!file_.open(QIODevice::WriteOnly)) {
        fail(UpdateError::downloadFailed(file_.errorString()));
        return;
    }
    QNetworkRequest request(url_);
    // Each redirect is put to the feed's own rule before anything connects to it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMostRedirects);
    request.setTransferTimeout(std::chrono::milliseconds(kStallLimit).count());
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    reply_ = network_.get(request);
    reply_->setReadBufferSize(kReadAhead);
    connect(reply_, &QNetworkReply::redirected, this, &FileDownload::redirect);
    connect(reply_, &QNetworkReply::readyRead, this, &FileDownload::take);
    connect(reply_, &QNetworkReply::finished, this, &FileDownload::finish);
}

void FileDownload::abort() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (file_.isOpen()) file_.close();
    if (reply_ || failure_) file_.remove();
    reply_.clear();
}

void FileDownload::redirect(const QUrl& to) {
    if (!reply_ || failure_) return;
    if (ReleaseFeed::mayRedirect(reply_->url(), to)) {
        Q_EMIT reply_->redirectAllowed();
        return;
    }
    failure_ = std::make_unique<UpdateError>(UpdateError::downloadFailed(refusedRedirect(to)));
    reply_->abort();
}

void FileDownload::take() {
    if (!reply_ || failure_) return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) return;  // a redirect's or an error's body is not the file
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > mostBytes_ || file_.size() + reply_->bytesAvailable() > mostBytes_) {
        failure_ = std::make_unique<UpdateError>(UpdateError::downloadFailed(tooLarge()));
        reply_->abort();
        return;
    }
    if (file_.write(reply_->readAll()) < 0) {
        failure_ = std::make_unique<UpdateError>(UpdateError::downloadFailed(file_.errorString()));
        reply_->abort();
    }
}

void FileDownload::finish() {
    QNetworkReply* reply = reply_;
    if (!reply) return;
    reply->deleteLater();
    take();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    reply_.clear();
    if (failure_) {
        fail(*failure_);
        return;
    }
    if (status.isValid() && status.toInt() != 200) {
        fail(UpdateError::downloadStatus(status.toInt()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || !status.isValid()) {
        fail(UpdateError::downloadFailed(reply->errorString()));
        return;
    }
    if (!file_.flush()) {
        fail(UpdateError::downloadFailed(file_.errorString()));
        return;
    }
    file_.close();
    Q_EMIT finished({});
}

void FileDownload::fail(const UpdateError& error) {
    if (file_.isOpen()) file_.close();
    file_.remove();
    Q_EMIT finished(std::unexpected(error));
}
