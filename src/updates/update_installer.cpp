#include "updates/update_installer.h"

#include "platform/files/exclusive_lock.h"
#include "platform/files/folder_handle.h"
#include "platform/files/private_folder.h"
#include "platform/system/process_runner.h"
#include "platform/files/xdg_paths.h"
#include "updates/file_download.h"
#include "updates/install_manifest.h"
#include "updates/package_signature.h"
#include "updates/package_stager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstall, "com.renholt.tamsel.updates")

constexpr qint64 kMostPackageBytes = qint64(1) << 30;
constexpr qint64 kMostSignatureBytes = 4096;

QString partOf(const QString& path) { return path + QStringLiteral(".part"); }

// Whether the install at `root` may replace itself: it holds the manifest,
// is this user's own real folder, and the user may write in it and beside it
// (a system package, a root-owned /opt or a build tree may not).
std::expected<void, UpdateError> canReplaceItself(const QString& root) {
    const QFileInfo folder(root);
    if (!folder.isDir() || folder.isSymLink() || folder.ownerId() != ::getuid() || !InstallManifest::read(root))
        return std::unexpected(UpdateError::malformed(QStringLiteral("This copy was not installed from a release package.")));
    const QByteArray parent = QFile::encodeName(folder.absolutePath());
    if (::access(parent.constData(), W_OK) != 0 || ::access(QFile::encodeName(root).constData(), W_OK) != 0)
        return std::unexpected(UpdateError::malformed(QStringLiteral("The folder holding this copy cannot be written.")));
    return {};
}

// Old packages and signatures, so that only the newest download is kept.
void removeOldDownloads(const QString& folder) {
    const auto handle = FolderHandle::open(folder);
    if (!handle) return;
    for (const QByteArray& name : handle->entryNames()) {
        const auto status = handle->status(name);
        if (status && status->isRegularFile && (name.endsWith(".tar.gz") || name.endsWith(".sig")))
            (void)handle->removeFile(name);
    }
}

}  // namespace

struct UpdateInstaller::Run {
    UpdateRelease release;
    QString package;    // the kept package
    QString signature;  // and its signature
    std::atomic<bool> cancelled{false};
    std::atomic<bool> verified{false};
    QPointer<FileDownload> download;
};

struct UpdateInstaller::Staged {
    QString folder;
    QString executable;  // the new program's path once swapped in
};

UpdateInstaller::UpdateInstaller(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.publicKey) options_.publicKey = PackageSignature::builtInPublicKey();
    if (options_.root.isEmpty()) options_.root = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    if (options_.lockPath.isEmpty() && !XdgPaths::appRuntime().isEmpty())
        options_.lockPath = XdgPaths::appRuntime() + QStringLiteral("/app.lock");
    if (options_.swapProgram.isEmpty()) options_.swapProgram = options_.root + QStringLiteral("/libexec/orlune-swap");
    if (options_.folder.isEmpty()) options_.folder = XdgPaths::appData() + QStringLiteral("/Updates");
    if (options_.architecture.isEmpty()) options_.architecture = QSysInfo::buildCpuArchitecture();
    if (options_.mostPackageBytes <= 0) options_.mostPackageBytes = kMostPackageBytes;
    if (!options_.holdLock) {
        // Taken once: a second descriptor of this process could not lock the file again.
        options_.holdLock = [held = std::make_shared<bool>(false)](const QString& path) -> std::expected<void, UpdateError> {
            if (*held) return {};
            if (path.isEmpty())
                return std::unexpected(UpdateError::malformed(QStringLiteral("The session has no private runtime folder.")));
            if (const auto folder = PrivateFolder::make(QFileInfo(path).path()); !folder)
                return std::unexpected(UpdateError::malformed(folder.error().errorDescription()));
            auto lock = ExclusiveLock::tryAcquire(path);
            if (!lock) return std::unexpected(UpdateError::malformed(lock.error().errorDescription()));
            std::move(*lock).holdUntilExit();
            *held = true;
            return {};
        };
    }
}

UpdateInstaller::~UpdateInstaller() {
    if (run_) run_->cancelled = true;
    if (thread_) thread_->wait();
}

QString UpdateInstaller::keptPackage(const QString& version) const {
    return QDir(options_.folder).filePath(QStringLiteral("Tamsel-%1-linux-%2.tar.gz").arg(version, options_.architecture));
}

void UpdateInstaller::start(const UpdateRelease& release) {
    if (running_) return;
    if (!release.package || !release.signature) {
        Q_EMIT progressed(UpdateInstallState::failed(UpdateError::noPackage().errorDescription()));
        return;
    }
    if (options_.publicKey->size() != PackageSignature::kPublicKeyBytes) {
        Q_EMIT progressed(UpdateInstallState::failed(UpdateError::noKey().errorDescription()));
        return;
    }
    running_ = true;
    run_ = std::make_shared<Run>();
    run_->release = release;
    run_->package = keptPackage(release.version);
    run_->signature = run_->package + QStringLiteral(".sig");
    Q_EMIT progressed(UpdateInstallState::downloading(0));
    if (const auto folder = PrivateFolder::make(options_.folder); !folder) {
        const UpdateError error = UpdateError::downloadFailed(folder.error().errorDescription());
        qCCritical(lcInstall).noquote() << "Download failed:" << folder.error().errorDescription();
        end(run_, UpdateInstallState::failed(error.errorDescription()));
        return;
    }
    download(run_, false);
}

// The signature first (small), then the package, each into its part file.
void UpdateInstaller::download(std::shared_ptr<Run> run, bool package) {
    const QUrl url = package ? *run->release.package : *run->release.signature;
    const QString file = partOf(package ? run->package : run->signature);
    auto* transfer = new FileDownload(network_, url, file, package ? options_.mostPackageBytes : kMostSignatureBytes, this);
    run->download = transfer;
    connect(transfer, &FileDownload::finished, this,
            [this, run, package, transfer](const std::expected<void, UpdateError>& outcome) {
                transfer->deleteLater();
                if (run != run_) return;
                if (!outcome) {
                    QFile::remove(partOf(run->signature));
                    if (outcome.error().kind() == UpdateError::Kind::downloadFailed)
                        qCCritical(lcInstall).noquote() << "Download failed:" << outcome.error().detail();
                    end(run, UpdateInstallState::failed(outcome.error().errorDescription()));
                    return;
                }
                if (!package) {
                    download(run, true);
                    return;
                }
                keepAndVerify(run);
            });
    transfer->start();
}

void UpdateInstaller::keepAndVerify(const std::shared_ptr<Run>& run) {
    removeOldDownloads(options_.folder);
    if (!QFile::rename(partOf(run->package), run->package) || !QFile::rename(partOf(run->signature), run->signature)) {
        QFile::remove(partOf(run->package));
        QFile::remove(partOf(run->signature));
        removeKept(*run);
        const UpdateError error = UpdateError::downloadFailed(QStringLiteral("The download could not be kept."));
        qCCritical(lcInstall).noquote() << "Download failed:" << error.detail();
        end(run, UpdateInstallState::failed(error.errorDescription()));
        return;
    }
    Q_EMIT progressed(UpdateInstallState::verifying());

    if (thread_) thread_->wait();  // a cancelled run's staging stops at its next entry
    const QByteArray key = *options_.publicKey;
    const QString root = options_.root;
    const PackageStager::Release expected{run->release.version, options_.architecture};
    thread_.reset(QThread::create([this, run, key, root, expected] {
        const auto outcome = [&]() -> std::expected<Staged, UpdateError> {
            QFile signatureFile(run->signature);
            if (!signatureFile.open(QIODevice::ReadOnly))
                return std::unexpected(UpdateError::unverified(signatureFile.errorString()));
            const QByteArray signature = signatureFile.read(kMostSignatureBytes);
            if (auto verified = PackageSignature::verify(run->package, signature, key, run->cancelled); !verified)
                return std::unexpected(verified.error());
            run->verified = true;
            if (auto replaceable = canReplaceItself(root); !replaceable) return std::unexpected(replaceable.error());
            const auto staged = PackageStager::stage(run->package, QFileInfo(root).absolutePath(), expected, run->cancelled);
            if (!staged) return std::unexpected(staged.error());
            return Staged{staged->folder, QDir(root).filePath(staged->manifest.executable)};
        }();
        QMetaObject::invokeMethod(this, [this, run, outcome] { finishStaging(run, outcome); }, Qt::QueuedConnection);
    }));
    thread_->setObjectName(QStringLiteral("orlune.updates.install"));
    thread_->start();
}

void UpdateInstaller::finishStaging(const std::shared_ptr<Run>& run, const std::expected<Staged, UpdateError>& outcome) {
    if (run != run_ || run->cancelled) {
        // Cancelled while it finished: what it staged goes too.
        if (outcome) QThreadPool::globalInstance()->start([folder = outcome->folder] { QDir(folder).removeRecursively(); });
        return;
    }
    if (!outcome && outcome.error().kind() == UpdateError::Kind::unverified) {
        // Never offered for a by-hand install.
        removeKept(*run);
        qCCritical(lcInstall).noquote() << "Verification failed:" << run->release.version;
        end(run, UpdateInstallState::failed(outcome.error().errorDescription()));
        return;
    }
    if (run->verified) Q_EMIT kept(run->package);
    const auto armed = outcome ? arm(*outcome) : std::expected<void, UpdateError>(std::unexpected(outcome.error()));
    if (!armed) {
        if (outcome) QDir(outcome->folder).removeRecursively();
        qCCritical(lcInstall).noquote() << "In-place install failed:" << armed.error().errorDescription();
        end(run, UpdateInstallState::manual());
        return;
    }
    end(run, UpdateInstallState::ready());
    QThreadPool::globalInstance()->start([package = run->package, signature = run->signature] {
        QFile::remove(package);
        QFile::remove(signature);
    });
}

std::expected<void, UpdateError> UpdateInstaller::arm(const Staged& staged) {
    if (auto locked = options_.holdLock(options_.lockPath); !locked) return locked;
    const QStringList arguments{QStringLiteral("--lock"), options_.lockPath,
                                QStringLiteral("--root"), options_.root,
                                QStringLiteral("--staged"), staged.folder,
                                QStringLiteral("--executable"), staged.executable,
                                QStringLiteral("--log"), XdgPaths::appState() + QStringLiteral("/Orlune-update.log")};
    if (const auto launched = SystemProcessRunner().launch(options_.swapProgram, arguments); !launched)
        return std::unexpected(UpdateError::toolFailed(options_.swapProgram + QStringLiteral(": ") +
                                                       errorDescription(launched.error())));
    return {};
}

void UpdateInstaller::cancel() {
    if (!running_) return;
    const std::shared_ptr<Run> run = run_;
    run->cancelled = true;
    if (run->download) {
        run->download->abort();
        run->download->deleteLater();
    }
    QFile::remove(partOf(run->package));
    QFile::remove(partOf(run->signature));
    end(run, UpdateInstallState::idle());
}

void UpdateInstaller::end(const std::shared_ptr<Run>& run, const UpdateInstallState& state) {
    if (run == run_) {
        running_ = false;
        run_.reset();
    }
    Q_EMIT progressed(state);
}

void UpdateInstaller::removeKept(const Run& run) const {
    QFile::remove(run.package);
    QFile::remove(run.signature);
}
