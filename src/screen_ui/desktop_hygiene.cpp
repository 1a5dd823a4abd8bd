#include "screen_ui/desktop_hygiene.h"

#include "core/main_thread.h"
#include "platform/process_runner.h"
#include "platform/xdg_paths.h"
#include "screen/screen_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

namespace {

Q_LOGGING_CATEGORY(tidyLog, "com.renholt.tamsel.tidying")

const QString kXfconf = QStringLiteral("xfconf-query");
const QString kGsettings = QStringLiteral("gsettings");

QString iconBackendName(DesktopHygiene::IconBackend backend) {
    switch (backend) {
    case DesktopHygiene::IconBackend::xfce: return QStringLiteral("xfce");
    case DesktopHygiene::IconBackend::mate: return QStringLiteral("mate");
    case DesktopHygiene::IconBackend::cinnamon: return QStringLiteral("cinnamon");
    case DesktopHygiene::IconBackend::none: break;
    }
    return {};
}

QString quietBackendName(DesktopHygiene::QuietBackend backend) {
    switch (backend) {
    case DesktopHygiene::QuietBackend::gnome: return QStringLiteral("gnome");
    case DesktopHygiene::QuietBackend::xfce: return QStringLiteral("xfce");
    case DesktopHygiene::QuietBackend::userScripts: return QStringLiteral("userScripts");
    case DesktopHygiene::QuietBackend::none: break;
    }
    return {};
}

// The schema of the desktop-icon switch of a gsettings desktop.
QString iconSchema(const QString& backend) {
    if (backend == QLatin1String("mate")) return QStringLiteral("org.mate.background");
    if (backend == QLatin1String("cinnamon")) return QStringLiteral("org.nemo.desktop");
    return {};
}

const QStringList kXfceIconProperty{QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                                    QStringLiteral("/desktop-icons/style")};
const QStringList kXfceQuietProperty{QStringLiteral("-c"), QStringLiteral("xfce4-notifyd"), QStringLiteral("-p"),
                                     QStringLiteral("/do-not-disturb")};
const QString kGnomeNotifications = QStringLiteral("org.gnome.desktop.notifications");
const QString kShowBanners = QStringLiteral("show-banners");
const QString kShowDesktopIcons = QStringLiteral("show-desktop-icons");

bool desktopHas(const QByteArray& currentDesktop, const char* name) {
    for (const QByteArray& part : currentDesktop.split(':')) {
        if (part.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString trimmedText(const std::optional<QByteArray>& output) {
    return output ? QString::fromUtf8(*output).trimmed() : QString();
}

}  // namespace

DesktopHygiene::DesktopHygiene(ProcessRunner& runner, QString stateFile, const QByteArray& currentDesktop,
                               QObject* parent)
    : QObject(parent),
      runner_(runner),
      stateFile_(std::move(stateFile)),
      iconBackend_(iconBackendFor(currentDesktop)),
      quietBackend_(quietBackendFor(currentDesktop)) {
    load();
}

QString DesktopHygiene::defaultStateFile() { return XdgPaths::appState() + QStringLiteral("/desktop-tidying.json"); }

DesktopHygiene::IconBackend DesktopHygiene::iconBackendFor(const QByteArray& currentDesktop) {
    if (desktopHas(currentDesktop, "XFCE")) return IconBackend::xfce;
    if (desktopHas(currentDesktop, "MATE")) return IconBackend::mate;
    if (desktopHas(currentDesktop, "X-Cinnamon") || desktopHas(currentDesktop, "Cinnamon")) return IconBackend::cinnamon;
    return IconBackend::none;
}

DesktopHygiene::QuietBackend DesktopHygiene::quietBackendFor(const QByteArray& currentDesktop) {
    if (desktopHas(currentDesktop, "GNOME")) return QuietBackend::gnome;
    if (desktopHas(currentDesktop, "XFCE")) return QuietBackend::xfce;
    return QuietBackend::userScripts;
}

bool DesktopHygiene::readBool(const QByteArray& output, bool defaultValue) {
    const QString text = QString::fromUtf8(output).trimmed();
    if (text.isEmpty()) return defaultValue;
    return text == QLatin1String("1") || text == QLatin1String("true");
}

QString DesktopHygiene::userScript(const QString& name) const {
    return XdgPaths::configHome() + QStringLiteral("/Tamsel/") + name;
}

void DesktopHygiene::hideDesktopIcons() {
    assertMainThread();
    if (icons_ || iconBackend_ == IconBackend::none) return;
    const QString backend = iconBackendName(iconBackend_);
    if (iconBackend_ == IconBackend::xfce) {
        const QString tool = runner_.findExecutable(kXfconf);
        if (tool.isEmpty()) return;
        icons_ = Remembered{backend, trimmedText(runner_.read(tool, kXfceIconProperty))};
    } else {
        const QString tool = runner_.findExecutable(kGsettings);
        if (tool.isEmpty()) return;
        const auto output = runner_.read(tool, {QStringLiteral("get"), iconSchema(backend), kShowDesktopIcons});
        icons_ = Remembered{backend, readBool(output.value_or(QByteArray()), true) ? QStringLiteral("true")
                                                                                  : QStringLiteral("false")};
    }
    // Remembered on disk before anything changes, so a crash right after
    // still leaves a way back.
    save();
    setIcons(backend, iconBackend_ == IconBackend::xfce ? QStringLiteral("0") : QStringLiteral("false"));
}

void DesktopHygiene::silenceNotifications() {
    assertMainThread();
    if (quiet_ || quietBackend_ == QuietBackend::none) return;
    const QString backend = quietBackendName(quietBackend_);
    switch (quietBackend_) {
    case QuietBackend::gnome: {
        const QString tool = runner_.findExecutable(kGsettings);
        if (tool.isEmpty()) return;
        const auto output = runner_.read(tool, {QStringLiteral("get"), kGnomeNotifications, kShowBanners});
        quiet_ = Remembered{backend, readBool(output.value_or(QByteArray()), true) ? QStringLiteral("true")
                                                                                  : QStringLiteral("false")};
        break;
    }
    case QuietBackend::xfce: {
        const QString tool = runner_.findExecutable(kXfconf);
        if (tool.isEmpty()) return;
        quiet_ = Remembered{backend, trimmedText(runner_.read(tool, kXfceQuietProperty))};
        break;
    }
    case QuietBackend::userScripts:
        if (!runner_.isTrustedUserExecutable(userScript(QStringLiteral("Orlune Do Not Disturb On")))) return;
        quiet_ = Remembered{backend, {}};
        break;
    case QuietBackend::none: return;
    }
    save();
    setQuiet(backend, {}, true);
}

void DesktopHygiene::restoreDesktopIcons() {
    assertMainThread();
    if (!icons_) return;
    const Remembered remembered = *icons_;
    icons_.reset();
    save();
    setIcons(remembered.backend, remembered.value);
}

void DesktopHygiene::restoreNotifications() {
    assertMainThread();
    if (!quiet_) return;
    const Remembered remembered = *quiet_;
    quiet_.reset();
    save();
    setQuiet(remembered.backend, remembered.value, false);
}

void DesktopHygiene::restoreAll() {
    assertMainThread();
    restoreDesktopIcons();
    restoreNotifications();
}

void DesktopHygiene::restoreAround(const ScreenRecorder& recorder) {
    assertMainThread();
    connect(&recorder, &ScreenRecorder::recordingEnded, this, &DesktopHygiene::restoreAll);
    // The launched tools are detached, so they finish after we are gone.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DesktopHygiene::restoreAll);
}

void DesktopHygiene::setIcons(const QString& backend, const QString& value) {
    if (backend == QLatin1String("xfce")) {
        const QString tool = runner_.findExecutable(kXfconf);
        if (tool.isEmpty()) return;
        // An unset property was the desktop's default: removing ours gives it back.
        if (value.isEmpty()) {
            runner_.launch(tool, kXfceIconProperty + QStringList{QStringLiteral("-r")});
        } else {
            runner_.launch(tool, kXfceIconProperty + QStringList{QStringLiteral("-n"), QStringLiteral("-t"),
                                                                 QStringLiteral("int"), QStringLiteral("-s"), value});
        }
        return;
    }
    const QString schema = iconSchema(backend);
    if (schema.isEmpty()) return;
    const QString tool = runner_.findExecutable(kGsettings);
    if (tool.isEmpty()) return;
    runner_.launch(tool, {QStringLiteral("set"), schema, kShowDesktopIcons, value});
}

void DesktopHygiene::setQuiet(const QString& backend, const QString& value, bool silence) {
    if (backend == QLatin1String("gnome")) {
        const QString tool = runner_.findExecutable(kGsettings);
        if (tool.isEmpty()) return;
        runner_.launch(tool, {QStringLiteral("set"), kGnomeNotifications, kShowBanners,
                              silence ? QStringLiteral("false") : value});
    } else if (backend == QLatin1String("xfce")) {
        const QString tool = runner_.findExecutable(kXfconf);
        if (tool.isEmpty()) return;
        if (!silence && value.isEmpty()) {
            runner_.launch(tool, kXfceQuietProperty + QStringList{QStringLiteral("-r")});
        } else {
            runner_.launch(tool, kXfceQuietProperty + QStringList{QStringLiteral("-n"), QStringLiteral("-t"),
                                                                  QStringLiteral("bool"), QStringLiteral("-s"),
                                                                  silence ? QStringLiteral("true") : value});
        }
    } else if (backend == QLatin1String("userScripts")) {
        const QString script =
            userScript(silence ? QStringLiteral("Orlune Do Not Disturb On") : QStringLiteral("Orlune Do Not Disturb Off"));
        if (runner_.isTrustedUserExecutable(script)) runner_.launch(script, {});
    }
}

void DesktopHygiene::load() {
    QFile file(stateFile_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const auto read = [&root](const char* key) -> std::optional<Remembered> {
        const QJsonObject half = root.value(QLatin1String(key)).toObject();
        const QString backend = half.value(QLatin1String("backend")).toString();
        if (backend.isEmpty()) return std::nullopt;
        return Remembered{backend, half.value(QLatin1String("value")).toString()};
    };
    icons_ = read("icons");
    quiet_ = read("doNotDisturb");
}

void DesktopHygiene::save() const {
    if (!icons_ && !quiet_) {
        QFile::remove(stateFile_);
        return;
    }
    QJsonObject root;
    const auto write = [&root](const char* key, const std::optional<Remembered>& half) {
        if (half) root.insert(QLatin1String(key), QJsonObject{{"backend", half->backend}, {"value", half->value}});
    };
    write("icons", icons_);
    write("doNotDisturb", quiet_);
    QDir().mkpath(QFileInfo(stateFile_).absolutePath());
    QSaveFile file(stateFile_);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit())
        qCWarning(tidyLog) << "could not keep the desktop's settings in" << stateFile_;
}
