#include "support/private_session_bus.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace {

// No <servicedir>: nothing is ever activated on this bus.
constexpr const char* kConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// One line of `fd`, waiting at most `limit` for each piece of it.
QByteArray readLine(int fd, std::chrono::milliseconds limit) {
    QByteArray line;
    char c = 0;
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, static_cast<int>(limit.count())) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
        line.append(c);
    return line;
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
    if (!folder_.isValid()) return;
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(QString::fromLatin1(kConfig).arg(folder_.path()).toUtf8());
    config.close();
    // Started through posix_spawn, not QProcess: Qt 6.4's QProcess starts
    // its child with clone(CLONE_VM | CLONE_VFORK), and the child runs Qt's
    // code in this thread's memory, where ThreadSanitizer keeps this thread's
    // state; after it, that build saw none of the thread's locks and reported
    // its later hand-offs as races. glibc's posix_spawn calls nothing it
    // intercepts in the child.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray configOption = (QStringLiteral("--config-file=") + configPath).toLocal8Bit();
    const char* arguments[] = {"dbus-daemon", configOption.constData(), "--nofork", "--nosyslog", "--print-address=1", nullptr};
    const bool started = ::posix_spawnp(&daemon_, "dbus-daemon", &actions, nullptr,
                                        const_cast<char* const*>(arguments), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (started)
        address_ = QString::fromUtf8(readLine(out[0], std::chrono::seconds(5))).trimmed();
    else
        daemon_ = -1;
    ::close(out[0]);
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    if (daemon_ <= 0) return;
    ::kill(daemon_, SIGTERM);
    // Five seconds to end, then it is killed.
    for (int tries = 0; tries < 500; ++tries) {
        if (::waitpid(daemon_, nullptr, WNOHANG) == daemon_) return;
        ::usleep(10000);
    }
    ::kill(daemon_, SIGKILL);
    ::waitpid(daemon_, nullptr, 0);
}

QDBusConnection PrivateSessionBus::connect(const QString& name) {
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}
