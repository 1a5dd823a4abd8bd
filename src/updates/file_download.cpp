#include "updates/file_download.h"

#include "platform/files/private_folder.h"
#include "platform/network/http_session.h"
#include "updates/release_feed.h"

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

FileDownload::FileDownload(HttpSession& network, QUrl url, QString file, qint64 mostBytes, QObject* parent)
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
    HttpRequest request;
    request.url = url_;
    request.mostRedirects = kMostRedirects;
    request.stallLimit = kStallLimit;
    request.keepsNoState = true;
    request.readAhead = kReadAhead;
    HttpReply::Handlers handlers;
    // Each redirect is put to the feed's own rule before anything connects to it.
    handlers.mayRedirect = [this](const QUrl& from, const QUrl& to) { return mayRedirect(from, to); };
    handlers.readyRead = [this](HttpReply&) { take(); };
    handlers.finished = [this](HttpReply&) { finish(); };
    reply_ = network_.get(request, std::move(handlers));
}

void FileDownload::abort() {
    const bool running = reply_ != nullptr;
    // Letting the reply go aborts it, and none of its handlers runs again.
    reply_.reset();
    if (file_.isOpen()) file_.close();
    if (running || failure_) file_.remove();
}

bool FileDownload::mayRedirect(const QUrl& from, const QUrl& to) {
    if (failure_) return false;
    if (ReleaseFeed::mayRedirect(from, to)) return true;
    failure_ = std::make_unique<UpdateError>(UpdateError::downloadFailed(refusedRedirect(to)));
    return false;
}

void FileDownload::take() {
    if (!reply_ || failure_) return;
    if (reply_->status() != 200) return;  // a redirect's or an error's body is not the file
    const qint64 announced = reply_->announcedLength().value_or(0);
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
    if (!reply_) return;
    take();
    // Let go on the way out; the reply allows it from within its own handler.
    const std::unique_ptr<HttpReply> reply = std::move(reply_);
    const std::optional<int> status = reply->status();
    if (failure_) {
        fail(*failure_);
        return;
    }
    if (status && *status != 200) {
        fail(UpdateError::downloadStatus(*status));
        return;
    }
    const std::expected<void, HttpError> outcome = reply->outcome();
    if (!outcome || !status) {
        fail(UpdateError::downloadFailed(outcome ? QString() : outcome.error().errorDescription()));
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
