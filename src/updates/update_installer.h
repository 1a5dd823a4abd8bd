#pragma once

#include "updates/update_error.h"
#include "updates/update_install_state.h"
#include "updates/update_release.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class FileDownload;
class HttpSession;
class QThread;

// Installs a release in place: downloads its package and signature into a
// private folder, checks the signature against the key this build trusts,
// stages the package beside the running install on the thread
// `orlune.updates.install`, and arms tools/orlune-swap, which waits for this
// process to end (an exclusive lock the kernel frees at exit, crash
// included), swaps the staged folder in and starts the new version. Only an
// install that can replace itself (its folder holds the install manifest and
// the user may write beside it) is swapped; any other ends in `manual` with
// the verified package kept. One run at a time; owned by UpdateCheck, which
// publishes what it reports. Main thread.
class UpdateInstaller : public QObject {
    Q_OBJECT

public:
    // Where things are; every empty member takes the installed program's own.
    struct Options {
        // The Ed25519 public key (32 bytes); default the one built in.
        std::optional<QByteArray> publicKey;
        // The install to replace; default the folder above the program's.
        QString root;
        // The lock orlune-swap waits on; default "app.lock" in the private runtime folder.
        QString lockPath;
        // Takes the lock for the rest of the process; default an ExclusiveLock kept until exit.
        std::function<std::expected<void, UpdateError>(const QString& lockPath)> holdLock;
        // Default the install's libexec/orlune-swap.
        QString swapProgram;
        // Where downloads go; default "Updates" in the application's data folder.
        QString folder;
        // Default the architecture this build is for.
        QString architecture;
        // The largest package accepted; 0 for the default, 1 GiB.
        qint64 mostPackageBytes = 0;
    };

    explicit UpdateInstaller(Options options, QObject* parent = nullptr);
    ~UpdateInstaller() override;

    // `options` with every empty member given the installed program's own.
    static Options withDefaults(Options options);
    // Removes what an interrupted update left at the places of `options`
    // (UpdateLeftovers), on Qt's pool; meant for start-up, before any install
    // runs. The paths removed.
    static QFuture<QStringList> sweepLeftovers(const Options& options);
    static QFuture<QStringList> sweepLeftovers();

    // Whether a run is downloading, verifying or staging.
    bool isRunning() const { return running_; }
    // Starts a run for the release; its states come through `progressed`.
    void start(const UpdateRelease& release);
    // Stops the run: the download is aborted or staging stops at its next
    // entry, partial files go, and `progressed` reports idle. Nothing later
    // is reported for that run.
    void cancel();

    // Just before quitting for an armed swap: whether its helper still runs
    // (nothing to check when none was armed).
    // When it does, the kept package and signature go (the swap installs what
    // was staged); when it does not, nothing is coming back after a quit,
    // and the package stays for the user.
    std::expected<void, UpdateError> confirmArmed();

    const Options& options() const { return options_; }
    // The file a release's package is kept under.
    QString keptPackage(const QString& version) const;

Q_SIGNALS:
    void progressed(const UpdateInstallState& state);
    // The verified package kept for the user.
    void kept(const QString& path);

private:
    struct Run;
    struct Staged;

    void download(std::shared_ptr<Run> run, bool package);
    void keepAndVerify(const std::shared_ptr<Run>& run);
    void finishStaging(const std::shared_ptr<Run>& run, const std::expected<Staged, UpdateError>& outcome);
    std::expected<qint64, UpdateError> arm(const Staged& staged);
    void end(const std::shared_ptr<Run>& run, const UpdateInstallState& state);
    void removeKept(const Run& run) const;

    Options options_;
    // Opened by the first download.
    std::unique_ptr<HttpSession> network_;
    bool running_ = false;
    std::shared_ptr<Run> run_;
    std::unique_ptr<QThread> thread_;
    // The armed swap helper's process, and the package kept until it is confirmed.
    struct Armed {
        qint64 helper = 0;
        QString package;
        QString signature;
    };
    std::optional<Armed> armed_;
};
