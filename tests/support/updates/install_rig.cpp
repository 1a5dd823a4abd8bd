/*
 * Sets up a running install in a temporary folder and drives a real UpdateCheck against it. The
 * constructor fills the installer's options, writes the install and starts recording states;
 * offer() and offerHeld() build on serve(), which scripts the server's replies and then announces
 * the release. The programs in both installs report through one marker file, which markerWritten()
 * polls and the destructor reads to find the process to end.
 */
#include "support/updates/install_rig.h"

#include "platform/files/xdg_paths.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <signal.h>

namespace {

UpdateCheck::Hooks hooksFor(const QString& running, std::function<void()> quit, UpdateInstaller::Options options) {
    UpdateCheck::Hooks hooks;
    hooks.runningVersion = [running] { return running; };
    hooks.quit = std::move(quit);
    hooks.installer = std::move(options);
    return hooks;
}

}  // namespace

InstallRig::InstallRig(const QString& running, const QString& release, std::function<void()> quit)
    : parent_(temporary_.path() + QStringLiteral("/Apps 'q\" $x `y`")),
      release_(release),
      updates(preferences, notifications, hooksFor(running, std::move(quit), [this] {
                  // Runs while `updates` is being made, the last member declared: parent_ and
                  // temporary_, which root() and lockPath() read, exist by then. It is also the
                  // first destroyed, before the holder_ and states_ its callbacks write to.
                  UpdateInstaller::Options options;
                  options.publicKey = TestPackage::publicKey();
                  options.root = root();
                  options.lockPath = lockPath();
                  options.holdLock = [this](const QString& path) -> std::expected<void, UpdateError> {
                      holder_ = std::make_unique<LockHolder>(path);
                      if (!holder_->holds()) return std::unexpected(UpdateError::malformed(QStringLiteral("no lock")));
                      return {};
                  };
                  options.swapProgram = QStringLiteral(ORLUNE_SWAP_PROGRAM);
                  return options;
              }())) {
    QDir().mkpath(parent_);
    TestPackage::writeInstall(root(), TestPackage::install(running, QSysInfo::buildCpuArchitecture(), marker()));
    QObject::connect(&updates, &UpdateCheck::installChanged, &updates,
                     [this](const UpdateInstallState& state) { states_.append(state); });
}

InstallRig::~InstallRig() {
    // Whatever a started program wrote its process id into, it is ended;
    // an armed swap finds nothing left to start once the holder goes.
    QFile marker(this->marker());
    if (marker.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> words = marker.readAll().trimmed().split(' ');
        // "2.0 4321" ends process 4321. Text that is no number converts to 0, and 0 must not reach
        // kill(), where it means the test's own process group.
        if (words.size() == 2 && words.at(1).toInt() > 0) ::kill(words.at(1).toInt(), SIGKILL);
    }
    QDir(parent_).removeRecursively();
    holder_.reset();
}

QByteArray InstallRig::releasePackage() const {
    return TestPackage::pack(TestPackage::install(release_, QSysInfo::buildCpuArchitecture(), marker()));
}

void InstallRig::offer(const QByteArray& package, const std::optional<QByteArray>& signature) {
    serve(package, signature, false);
}

void InstallRig::offerHeld() {
    const QByteArray package = releasePackage();
    serve(package, TestPackage::sign(package), true);
}

void InstallRig::serve(const QByteArray& package, const std::optional<QByteArray>& signature, bool held) {
    const QString name = QStringLiteral("/Orlune-%1-linux-%2.tar.gz").arg(release_, QSysInfo::buildCpuArchitecture());
    UpdateRelease offered{release_, QStringLiteral("Notes"), server.url(QStringLiteral("/releases/") + release_),
                          server.url(name), std::nullopt};
    if (signature) {
        offered.signature = server.url(name + QStringLiteral(".sig"));
        // Replies go out in queue order, and are queued before setAvailable() so that none is
        // missing when the installer asks. The redirect sends /Orlune-2.0-linux-x86_64.tar.gz on
        // to the same name under /assets; only the last reply, the package, can be held.
        server.enqueue(ScriptedReply{200, {}, *signature});
        server.enqueue(ScriptedReply::redirect(server.url(QStringLiteral("/assets") + name)));
        ScriptedReply answer{200, {{"Content-Type", "application/gzip"}}, package};
        answer.hold = held;
        server.enqueue(answer);
    }
    updates.setAvailable(offered);
}

bool InstallRig::waitFor(UpdateInstallState::Kind kind, std::chrono::milliseconds limit) {
    return spinUntil([&] { return updates.install().kind() == kind; }, limit);
}

QByteArray InstallRig::markerWritten() const {
    QByteArray written;
    spinUntil([&] {
        QFile marker(this->marker());
        written = marker.open(QIODevice::ReadOnly) ? marker.readAll() : QByteArray();
        // The newline is the last byte the program writes, so a line caught half written is not
        // taken for the whole.
        return written.endsWith('\n');
    });
    return written;
}

QString InstallRig::updatesFolder() const { return XdgPaths::appData() + QStringLiteral("/Updates"); }
QString InstallRig::logPath() const { return XdgPaths::appState() + QStringLiteral("/Orlune-update.log"); }

QStringList InstallRig::logLines() const {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : log.readAll().split('\n')) {
        // Cuts through the first space, where the time ends. Without a space indexOf() gives -1,
        // and mid(0) keeps the whole line.
        if (!line.isEmpty()) lines.append(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
    }
    return lines;
}
