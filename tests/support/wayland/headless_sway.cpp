/*
 * Writes a background picture and a sway configuration into a temporary folder, starts sway on
 * them, and holds the constructor until a screenshot shows the background. That folder is sway's
 * home and runtime directory at once, so display() and ipcSocket() look for its sockets there.
 * message() and picture() each run a helper program against those sockets and wait for it to end.
 * A failed step leaves its reason in whyNot_, and an empty whyNot_ is what counts as running.
 */
#include "support/wayland/headless_sway.h"

#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// nobody
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// Giving a file to another user takes root, so start() calls this only when its effective user is
// 0.
bool giveTo(const QString& path) { return ::chown(QFile::encodeName(path).constData(), kUnprivilegedUser, kUnprivilegedGroup) == 0; }

}  // namespace

HeadlessSway::HeadlessSway(const QImage& background) {
    if (!start(background)) {
        // start() can fail with sway already up, as when the background never shows; the process
        // is ended here so that none outlives a failed start.
        if (sway_.state() != QProcess::NotRunning) {
            sway_.kill();
            sway_.waitForFinished(5000);
        }
    }
}

HeadlessSway::~HeadlessSway() {
    if (sway_.state() == QProcess::NotRunning) return;
    // Sway has five seconds to end by itself before it is killed. It must be gone before the
    // members are destroyed, since folder_ holds its sockets and files.
    sway_.terminate();
    if (!sway_.waitForFinished(5000)) {
        sway_.kill();
        sway_.waitForFinished(5000);
    }
}

bool HeadlessSway::start(const QImage& background) {
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (sway.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("swaybg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("grim")).isEmpty()) {
        whyNot_ = QStringLiteral("sway, swaybg and grim are not installed (scripts/deps --test installs them)");
        return false;
    }
    if (!folder_.isValid()) {
        whyNot_ = QStringLiteral("no folder for the compositor");
        return false;
    }
    const QString backgroundFile = folder_.filePath(QStringLiteral("background.png"));
    const QString configFile = folder_.filePath(QStringLiteral("config"));
    QFile config(configFile);
    if (!background.save(backgroundFile) || !config.open(QIODevice::WriteOnly)) {
        whyNot_ = QStringLiteral("the compositor's files could not be written");
        return false;
    }
    // For a 1280x720 background the first line reads "output HEADLESS-1 resolution 1280x720", so
    // the stretched picture keeps its own pixels.
    config.write(QStringLiteral("output %1 resolution %2x%3\n"
                                "output %1 bg %4 stretch\n"
                                "xwayland disable\n")
                     .arg(kOutputName)
                     .arg(background.width())
                     .arg(background.height())
                     .arg(backgroundFile)
                     .toUtf8());
    // Closing flushes the text, which sway reads from another process.
    config.close();

    QStringList command{sway, QStringLiteral("--config"), configFile};
    if (::geteuid() == 0) {
        // QTemporaryDir opens its folder to its owner alone, so without this nobody could neither
        // read the configuration nor create sockets there.
        for (const QString& path : {folder_.path(), backgroundFile, configFile}) {
            if (!giveTo(path)) {
                whyNot_ = QStringLiteral("the compositor's folder could not be given to nobody");
                return false;
            }
        }
        // setpriv replaces itself with sway, so sway_ still holds sway's own process and
        // terminate() reaches it. The groups are cleared because root's supplementary ones would
        // otherwise be kept.
        command = QStringList{QStringLiteral("--reuid=%1").arg(kUnprivilegedUser),
                              QStringLiteral("--regid=%1").arg(kUnprivilegedGroup), QStringLiteral("--clear-groups")} +
                  command;
        command.prepend(QStringLiteral("setpriv"));
    }

    // Built from nothing, so no display variable of the test's own session reaches sway; PATH is
    // carried over for sway to find swaybg.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), folder_.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    sway_.setProcessEnvironment(environment);
    sway_.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = command.takeFirst();
    sway_.start(program, command);
    if (!sway_.waitForStarted(30000)) {
        whyNot_ = QStringLiteral("sway could not be started: ") + sway_.errorString();
        return false;
    }
    // Up once its socket and its IPC answer, and the background is painted.
    const QColor centre = background.pixelColor(background.width() / 2, background.height() / 2);
    const bool ready = spinUntil(
        [&] {
            // An ended sway also stops the wait, so `ready` alone does not mean success; the state
            // is looked at first below.
            if (sway_.state() == QProcess::NotRunning) return true;
            if (!QFile::exists(display()) || ipcSocket().isEmpty()) return false;
            const QImage shown = picture();
            // The match is exact and PPM carries no alpha, so the background's centre pixel has to
            // be opaque.
            return !shown.isNull() && shown.pixelColor(shown.width() / 2, shown.height() / 2) == centre;
        },
        20s);
    if (sway_.state() == QProcess::NotRunning) {
        whyNot_ = QStringLiteral("sway ended at once: ") + log();
        return false;
    }
    if (!ready) {
        whyNot_ = QStringLiteral("sway did not show its background in time: ") + log();
        return false;
    }
    return true;
}

QString HeadlessSway::display() const { return folder_.filePath(QStringLiteral("wayland-1")); }

QString HeadlessSway::ipcSocket() const {
    // QDir::System is what makes the listing include sockets; with QDir::Files alone they would be
    // left out.
    const QStringList sockets = QDir(folder_.path()).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
    return sockets.isEmpty() ? QString() : folder_.filePath(sockets.front());
}

QByteArray HeadlessSway::message(const QStringList& arguments) const {
    QProcess swaymsg;
    QStringList all{QStringLiteral("--socket"), ipcSocket(), QStringLiteral("--raw")};
    swaymsg.start(QStringLiteral("swaymsg"), all + arguments);
    // A program that fails to start, exits with an error or takes over ten seconds gives an empty
    // answer; one still running is killed as `swaymsg` leaves scope.
    if (!swaymsg.waitForFinished(10000) || swaymsg.exitCode() != 0) return {};
    return swaymsg.readAllStandardOutput();
}

QImage HeadlessSway::picture() const {
    QProcess grim;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), display());
    grim.setProcessEnvironment(environment);
    // The final "-" sends the picture to standard output, so no file is needed.
    grim.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0) return {};
    return QImage::fromData(grim.readAllStandardOutput(), "PPM");
}

// Returns at most the last 2000 characters of the first 65536 bytes buffered, error output
// included, as the channels are merged.
QString HeadlessSway::log() {
    // Read without taking it from a later reader: sway writes little.
    return QString::fromUtf8(sway_.peek(1 << 16)).right(2000);
}
