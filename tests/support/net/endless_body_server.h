#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <optional>

// An HTTP server on 127.0.0.1 whose every answer is 200 with a body that
// never ends: zeros, written as fast as the client reads them, until the
// client hangs up. With `announced` the answer claims that length up front;
// without, it names none and would end only with the connection. For
// checking that a download gives up at its size limit. Main thread.
class EndlessBodyServer {
public:
    explicit EndlessBodyServer(std::optional<qint64> announced) : announced_(announced) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    qint64 bytesSent() const { return sent_; }
    // Whether a client hung up on an answer.
    bool hungUp() const { return hungUp_; }

private:
    static constexpr qint64 kPiece = 64 * 1024;

    void serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            request_ += socket->readAll();
            if (answering_ || !request_.contains("\r\n\r\n")) return;
            answering_ = true;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/gzip\r\nConnection: close\r\n";
            if (announced_) head += "Content-Length: " + QByteArray::number(*announced_) + "\r\n";
            socket->write(head + "\r\n");
            feed(*socket);
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(*socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            hungUp_ = true;
            socket->deleteLater();
        });
    }

    // Keeps a few pieces queued, no more: the client's pace sets the server's.
    void feed(QTcpSocket& socket) {
        while (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() < 4 * kPiece) {
            socket.write(QByteArray(kPiece, '\0'));
            sent_ += kPiece;
        }
    }

    QTcpServer server_;
    const std::optional<qint64> announced_;
    QByteArray request_;
    bool answering_ = false;
    qint64 sent_ = 0;
    bool hungUp_ = false;
};
