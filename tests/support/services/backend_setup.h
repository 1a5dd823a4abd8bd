#pragma once

#include "platform/network/http_session.h"
#include "services/backend/backend_configuration.h"
#include "support/log_record.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <sys/stat.h>

#include <atomic>
#include <memory>

// What tests of the backend client and its users share: the configuration
// file written into the test's own home, a network session that counts the
// requests it is asked to make, and a record of every log line.
namespace BackendSetup {

inline QByteArray configuration(const QUrl& base, const QByteArray& token = "T") {
    return R"({"baseURL": ")" + base.toString().toUtf8() + R"(", "token": ")" + token + R"("})";
}

// Writes backend.json with `content` and `mode`; true when it is in place.
inline bool write(const QByteArray& content, mode_t mode = 0600) {
    const QString path = BackendConfiguration::filePath();
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

}  // namespace BackendSetup

// A network session that counts the requests it is asked to make.
class CountingNetwork final : public HttpSession {
public:
    int requests() const { return requests_.load(); }

    std::unique_ptr<HttpReply> get(const HttpRequest& request, HttpReply::Handlers handlers) override {
        ++requests_;
        return network_->get(request, std::move(handlers));
    }

    std::unique_ptr<HttpReply> post(const HttpRequest& request, const QByteArray& body,
                                    HttpReply::Handlers handlers) override {
        ++requests_;
        return network_->post(request, body, std::move(handlers));
    }

private:
    std::unique_ptr<HttpSession> network_ = HttpSession::open().value();
    std::atomic<int> requests_{0};
};
