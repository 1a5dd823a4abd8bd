/*
 * Takes a release from its download links to an armed swap of the installed folder. start()
 * fetches the signature and then the package, keepAndVerify() gives both their kept names and has
 * a worker thread verify and stage them, and finishStaging() takes the result back on the object's
 * thread and launches the helper through arm(). Each run has its own shared Run, and run_ points
 * to the current one, so a late callback compares the two and drops out when its run is over.
 * confirmArmed() comes last, just before the application quits.
 */
#include "updates/update_installer.h"

#include "platform/files/exclusive_lock.h"
#include "platform/files/folder_handle.h"
#include "platform/files/private_folder.h"
#include "platform/network/http_session.h"
#include "platform/system/process_runner.h"
#include "platform/system/running_process.h"
#include "platform/files/xdg_paths.h"
#include "updates/file_download.h"
#include "updates/install_manifest.h"
#include "updates/package_signature.h"
#include "updates/package_stager.h"
#include "updates/update_leftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstall, "com.renholt.tamsel.updates")

constexpr qint64 kMostPackageBytes = qint64(1) << 30;
// Caps the signature's download and also the read of the kept signature file.
constexpr qint64 kMostSignatureBytes = 4096;

// Downloads are written under this name and renamed once both have arrived, so a file under its
// kept name is a complete one.
QString partOf(const QString& path) { return path + QStringLiteral(".part"); }

// Whether the install at `root` may replace itself: it holds the manifest,
// is this user's own real folder, and the user may write in it and beside it
// (a system package, a root-owned /opt or a build tree may not).
std::expected<void, UpdateError> canReplaceItself(const QString& root) {
    const QFileInfo folder(root);
    // isDir() follows symbolic links, so a link to a folder has to be ruled out separately.
    if (!folder.isDir() || folder.isSymLink() || folder.ownerId() != ::getuid() || !InstallManifest::read(root))
        return std::unexpected(UpdateError::malformed(QStringLiteral("This copy was not installed from a release package.")));
    // absolutePath() leaves out the last name, so root /opt/x gives /opt. The new version is
    // staged there, which is why write access to root alone is not enough.
    const QByteArray parent = QFile::encodeName(folder.absolutePath());
    if (::access(parent.constData(), W_OK) != 0 || ::access(QFile::encodeName(root).constData(), W_OK) != 0)
        return std::unexpected(UpdateError::malformed(QStringLiteral("The folder holding this copy cannot be written.")));
    return {};
}

// Old packages and signatures, so that only the newest download is kept:
// the names the download writes, nothing else the folder may hold.
void removeOldDownloads(const QString& folder) {
    // A folder that cannot be opened and files that cannot be removed are passed over, as old
    // downloads are no reason to stop a new one.
    if (const auto handle = FolderHandle::openPrivate(folder))
        (void)handle->removeOwnFiles(
            [](const QByteArray& name, const FolderHandle::EntryStatus&) { return UpdateLeftovers::isDownloadName(name, false); });
}

}  // namespace

// Shared by the object, the transfer's callback and the worker, so it lives on after end() resets
// run_. The release and the paths are set before the worker starts and do not change; the two
// flags are atomic because they cross threads.
struct UpdateInstaller::Run {
    UpdateRelease release;
    QString package;    // the kept package
    QString signature;  // and its signature
    std::atomic<bool> cancelled{false};
    // Set by the worker once the signature holds, so that finishStaging() can tell a failure after
    // that point from one before it.
    std::atomic<bool> verified{false};
    // Turns null when the transfer is deleted, so a later cancel() does not reach a destroyed
    // object.
    QPointer<FileDownload> download;
};

struct UpdateInstaller::Staged {
    // This folder must be removed again if the run does not end armed.
    QString folder;
    QString executable;  // the new program's path once swapped in
};

UpdateInstaller::UpdateInstaller(Options options, QObject* parent)
    : QObject(parent), options_(withDefaults(std::move(options))) {}

// Fills in what the caller left unset. Root is settled before swapProgram because the helper's
// path is built from it.
UpdateInstaller::Options UpdateInstaller::withDefaults(Options options) {
    if (!options.publicKey) options.publicKey = PackageSignature::builtInPublicKey();
    // The program sits one folder below root, so /opt/x/bin gives /opt/x; cleanPath() takes out
    // the "..".
    if (options.root.isEmpty()) options.root = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    // Without a runtime folder the path stays empty. The default holdLock then refuses it, and the
    // run ends as manual.
    if (options.lockPath.isEmpty() && !XdgPaths::appRuntime().isEmpty())
        options.lockPath = XdgPaths::appRuntime() + QStringLiteral("/app.lock");
    if (options.swapProgram.isEmpty()) options.swapProgram = options.root + QStringLiteral("/libexec/orlune-swap");
    if (options.folder.isEmpty()) options.folder = XdgPaths::appData() + QStringLiteral("/Updates");
    if (options.architecture.isEmpty()) options.architecture = QSysInfo::buildCpuArchitecture();
    if (options.mostPackageBytes <= 0) options.mostPackageBytes = kMostPackageBytes;
    // Copies of the default function share one flag, while another withDefaults() call makes a
    // flag of its own.
    if (!options.holdLock) {
        // Taken once: a second descriptor of this process could not lock the file again.
        options.holdLock = [held = std::make_shared<bool>(false)](const QString& path) -> std::expected<void, UpdateError> {
            if (*held) return {};
            if (path.isEmpty())
                return std::unexpected(UpdateError::malformed(QStringLiteral("The session has no private runtime folder.")));
            if (const auto folder = PrivateFolder::make(QFileInfo(path).path()); !folder)
                return std::unexpected(UpdateError::malformed(folder.error().errorDescription()));
            auto lock = ExclusiveLock::tryAcquire(path);
            if (!lock) return std::unexpected(UpdateError::malformed(lock.error().errorDescription()));
            // The lock must last as long as the process, since the helper is given the same path
            // and waits for the application to be gone. The flag is set only after this, so a
            // failed attempt can be repeated.
            std::move(*lock).holdUntilExit();
            *held = true;
            return {};
        };
    }
    return options;
}

QFuture<QStringList> UpdateInstaller::sweepLeftovers() { return sweepLeftovers(Options()); }

QFuture<QStringList> UpdateInstaller::sweepLeftovers(const Options& options) {
    const Options resolved = withDefaults(options);
    // The second place is the folder around root, where staging puts new versions.
    const UpdateLeftovers::Places places{resolved.lockPath, QFileInfo(resolved.root).absolutePath(), resolved.folder};
    // A QPromise cannot be copied, so a shared pointer carries it into the pool's task.
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    QFuture<QStringList> future = promise->future();
    QThreadPool::globalInstance()->start([promise, places] {
        promise->addResult(UpdateLeftovers::sweep(places));
        promise->finish();
    });
    return future;
}

UpdateInstaller::~UpdateInstaller() {
    // The flag comes first, so that the worker is already stopping by the time it is waited for
    // below.
    if (run_) run_->cancelled = true;
    // Its reply goes before the session it came from.
    if (run_ && run_->download) run_->download->abort();
    // The worker posts its result to this object, which therefore has to outlive it.
    if (thread_) thread_->wait();
}

QString UpdateInstaller::keptPackage(const QString& version) const {
    // Version 1.4.0 on x86_64 gives Tamsel-1.4.0-linux-x86_64.tar.gz.
    // UpdateLeftovers::isDownloadName() finds old downloads by name, so a new pattern has to be
    // known there too.
    return QDir(options_.folder).filePath(QStringLiteral("Tamsel-%1-linux-%2.tar.gz").arg(version, options_.architecture));
}

void UpdateInstaller::start(const UpdateRelease& release) {
    if (running_) return;
    if (!release.package || !release.signature) {
        Q_EMIT progressed(UpdateInstallState::failed(UpdateError::noPackage().errorDescription()));
        return;
    }
    // The key's length decides whether it is usable; with any other length the run ends before
    // anything is downloaded.
    if (options_.publicKey->size() != PackageSignature::kPublicKeyBytes) {
        Q_EMIT progressed(UpdateInstallState::failed(UpdateError::noKey().errorDescription()));
        return;
    }
    // From here until end() another start() is turned away.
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
    // start() has checked that the release has both links, so they are read without a test.
    const QUrl url = package ? *run->release.package : *run->release.signature;
    const QString file = partOf(package ? run->package : run->signature);
    // The session is opened for the first download and kept for later ones. After a failed attempt
    // network_ stays empty, so the next run tries again.
    if (!network_) {
        auto opened = HttpSession::open();
        if (!opened) {
            const UpdateError error = UpdateError::downloadFailed(opened.error().errorDescription());
            qCCritical(lcInstall).noquote() << "Download failed:" << error.detail();
            end(run, UpdateInstallState::failed(error.errorDescription()));
            return;
        }
        network_ = std::move(*opened);
    }
    auto* transfer = new FileDownload(*network_, url, file, package ? options_.mostPackageBytes : kMostSignatureBytes, this);
    run->download = transfer;
    connect(transfer, &FileDownload::finished, this,
            [this, run, package, transfer](const std::expected<void, UpdateError>& outcome) {
                // The transfer is still emitting this signal, so it may only be deleted later.
                transfer->deleteLater();
                // After cancel() run_ is empty or belongs to a newer run, and this outcome must
                // not end that one.
                if (run != run_) return;
                if (!outcome) {
                    // When the package fails, the signature has already arrived and its part file
                    // would stay behind.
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
    // QFile::rename() does not overwrite, so a package kept from an earlier try at the same
    // version must go first.
    removeOldDownloads(options_.folder);
    if (!QFile::rename(partOf(run->package), run->package) || !QFile::rename(partOf(run->signature), run->signature)) {
        // The first rename may have worked and the second failed, so both the part names and the
        // kept names are cleared.
        QFile::remove(partOf(run->package));
        QFile::remove(partOf(run->signature));
        removeKept(*run);
        const UpdateError error = UpdateError::downloadFailed(QStringLiteral("The download could not be kept."));
        qCCritical(lcInstall).noquote() << "Download failed:" << error.detail();
        end(run, UpdateInstallState::failed(error.errorDescription()));
        return;
    }
    Q_EMIT progressed(UpdateInstallState::verifying());

    // Replacing a QThread that still runs would abort the program.
    if (thread_) thread_->wait();  // a cancelled run's staging stops at its next entry
    // The worker gets copies, so it does not read options_ from another thread.
    const QByteArray key = *options_.publicKey;
    const QString root = options_.root;
    const PackageStager::Release expected{run->release.version, options_.architecture};
    thread_.reset(QThread::create([this, run, key, root, expected] {
        const auto outcome = [&]() -> std::expected<Staged, UpdateError> {
            QFile signatureFile(run->signature);
            if (!signatureFile.open(QIODevice::ReadOnly))
                return std::unexpected(UpdateError::unverified(signatureFile.errorString()));
            const QByteArray signature = signatureFile.read(kMostSignatureBytes);
            // Verification comes before staging, so nothing is taken out of a package whose
            // signature does not hold.
            if (auto verified = PackageSignature::verify(run->package, signature, key, run->cancelled); !verified)
                return std::unexpected(verified.error());
            run->verified = true;
            // Checked only after verification: a copy that may not replace itself still ends with
            // a verified package, offered through kept() and the manual state.
            if (auto replaceable = canReplaceItself(root); !replaceable) return std::unexpected(replaceable.error());
            const auto staged = PackageStager::stage(run->package, QFileInfo(root).absolutePath(), expected, run->cancelled);
            if (!staged) return std::unexpected(staged.error());
            // Joined to root, not to the staged folder, because the path must hold after the swap:
            // root /opt/x and bin/app give /opt/x/bin/app.
            return Staged{staged->folder, QDir(root).filePath(staged->manifest.executable)};
        }();
        // Queued to the object's thread, where run_, armed_ and the signals are used.
        QMetaObject::invokeMethod(this, [this, run, outcome] { finishStaging(run, outcome); }, Qt::QueuedConnection);
    }));
    thread_->setObjectName(QStringLiteral("orlune.updates.install"));
    thread_->start();
}

void UpdateInstaller::finishStaging(const std::shared_ptr<Run>& run, const std::expected<Staged, UpdateError>& outcome) {
    // cancel() has already published idle, so no state is sent here. The folder is removed on a
    // pool thread to keep this one free.
    if (run != run_ || run->cancelled) {
        // Cancelled while it finished: what it staged goes too.
        if (outcome) QThreadPool::globalInstance()->start([folder = outcome->folder] { QDir(folder).removeRecursively(); });
        return;
    }
    if (!outcome && outcome.error().kind() == UpdateError::Kind::unverified) {
        // Never offered for a by-hand install.
        removeKept(*run);
        const UpdateError& error = outcome.error();
        qCCritical(lcInstall).noquote() << "Verification failed:" << run->release.version << error.detail();
        // The reason, when there is one beyond a signature that does not hold.
        const QString message = error.detail().isEmpty() ? error.errorDescription()
                                                         : error.errorDescription() + u' ' + error.detail();
        end(run, UpdateInstallState::failed(message));
        return;
    }
    // Sent before arming, so the path is known whether the run ends ready or manual.
    if (run->verified) Q_EMIT kept(run->package);
    // A staging error is passed on as if arming had failed, so both end in the branch below and
    // arm() runs only with a staged folder.
    const auto armed = outcome ? arm(*outcome) : std::expected<qint64, UpdateError>(std::unexpected(outcome.error()));
    if (!armed) {
        if (outcome) QDir(outcome->folder).removeRecursively();
        qCCritical(lcInstall).noquote() << "In-place install failed:" << armed.error().errorDescription();
        end(run, UpdateInstallState::manual());
        return;
    }
    // The package stays until the quit confirms the helper is still there.
    armed_ = Armed{*armed, run->package, run->signature};
    // armed_ is filled first, so a slot that answers ready with confirmArmed() finds the helper.
    end(run, UpdateInstallState::ready());
}

std::expected<void, UpdateError> UpdateInstaller::confirmArmed() {
    // With nothing armed there is nothing to confirm, and that counts as success.
    if (!armed_) return {};
    // The program's path is compared too, since a process id can pass to another process once the
    // helper is gone.
    if (!RunningProcess::runs(armed_->helper, options_.swapProgram)) {
        qCCritical(lcInstall).noquote() << "The swap helper is gone; the update stays unarmed";
        return std::unexpected(UpdateError::toolFailed(
            QStringLiteral("The update could not be armed: its helper stopped. The downloaded package is kept.")));
    }
    // The helper was given the staged folder and not the package, so the download can go. armed_
    // stays set, and a second call checks the helper again.
    QFile::remove(armed_->package);
    QFile::remove(armed_->signature);
    return {};
}

std::expected<qint64, UpdateError> UpdateInstaller::arm(const Staged& staged) {
    // The lock is taken before the helper starts; a helper that found it free could take the
    // application for gone.
    if (auto locked = options_.holdLock(options_.lockPath); !locked) return std::unexpected(locked.error());
    const QStringList arguments{QStringLiteral("--lock"), options_.lockPath,
                                QStringLiteral("--root"), options_.root,
                                QStringLiteral("--staged"), staged.folder,
                                QStringLiteral("--executable"), staged.executable,
                                QStringLiteral("--log"), XdgPaths::appState() + QStringLiteral("/Orlune-update.log")};
    const auto launched = SystemProcessRunner().launch(options_.swapProgram, arguments);
    if (!launched)
        return std::unexpected(UpdateError::toolFailed(options_.swapProgram + QStringLiteral(": ") +
                                                       errorDescription(launched.error())));
    return *launched;
}

void UpdateInstaller::cancel() {
    if (!running_) return;
    // A copy of its own, because end() resets run_.
    const std::shared_ptr<Run> run = run_;
    // The worker is not waited for here: it sees the flag later, and finishStaging() then removes
    // whatever it staged.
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
    // The run is cleared before the signal, so a slot that answers the final state with start() is
    // not turned away.
    if (run == run_) {
        running_ = false;
        run_.reset();
    }
    Q_EMIT progressed(state);
}

void UpdateInstaller::removeKept(const Run& run) const {
    // Removing a file that is not there only returns false, so this also serves when just one of
    // the two was kept.
    QFile::remove(run.package);
    QFile::remove(run.signature);
}
