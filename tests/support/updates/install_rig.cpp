#include "support/updates/install_rig.h"

#include "platform/xdg_paths.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <signal.h>

namespace {

UpdateCheck::Hooks hooksFor(const QString& running, UpdateInstaller::Options options) {
    UpdateCheck::Hooks hooks;
    hooks.runningVersion = [running] { return running; };
    hooks.installer = std::move(options);
    return hooks;
}

}  // namespace

InstallRig::InstallRig(const QString& running, const QString& release)
    : parent_(temporary_.path() + QStringLiteral("/Apps 'q\" $x `y`")),
      release_(release),
      updates(notifications, hooksFor(running, [this] {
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
        if (words.size() == 2 && words.at(1).toInt() > 0) ::kill(words.at(1).toInt(), SIGKILL);
    }
    QDir(parent_).removeRecursively();
    holder_.reset();
}

QByteArray InstallRig::releasePackage() const {
    return TestPackage::pack(TestPackage::install(release_, QSysInfo::buildCpuArchitecture(), marker()));
}

void InstallRig::offer(const QByteArray& package, const std::optional<QByteArray>& signature) {
    const QString name = QStringLiteral("/Orlune-%1-linux-%2.tar.gz").arg(release_, QSysInfo::buildCpuArchitecture());
    UpdateRelease offered{release_, QStringLiteral("Notes"), server.url(QStringLiteral("/releases/") + release_),
                          server.url(name), std::nullopt};
    if (signature) {
        offered.signature = server.url(name + QStringLiteral(".sig"));
        server.enqueue(ScriptedReply{200, {}, *signature});
        server.enqueue(ScriptedReply::redirect(server.url(QStringLiteral("/assets") + name)));
        server.enqueue(ScriptedReply{200, {{"Content-Type", "application/gzip"}}, package});
    }
    updates.setAvailable(offered);
}

bool InstallRig::waitFor(UpdateInstallState::Kind kind, std::chrono::milliseconds limit) {
    return spinUntil([&] { return updates.install().kind() == kind; }, limit);
}

QString InstallRig::updatesFolder() const { return XdgPaths::appData() + QStringLiteral("/Updates"); }
QString InstallRig::logPath() const { return XdgPaths::appState() + QStringLiteral("/Orlune-update.log"); }

QStringList InstallRig::logLines() const {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (!line.isEmpty()) lines.append(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
    }
    return lines;
}
