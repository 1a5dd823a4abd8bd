/*
 * Hides the desktop icons and silences notifications by changing the desktop's own settings, and
 * puts the earlier values back later. Each public request notes its intent on the main thread and
 * posts a job to one serial queue, so a hide and a following restore keep their order. The jobs
 * read the current setting, save it to a state file, then change it; a restore writes the saved
 * value back and forgets it. The jobs work on state_, and a copy goes back to the main thread
 * after each one. Settings left by an earlier run are loaded at construction, but wait for a
 * restore call.
 */
#include "screen_ui/desktop_hygiene.h"

#include "core/serial_work_queue.h"
#include "platform/files/state_file.h"
#include "platform/files/xdg_paths.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "platform/system/process_runner.h"
#include "screen/screen_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <future>

namespace {

Q_LOGGING_CATEGORY(tidyLog, "com.renholt.tamsel.tidying")

const QString kXfconf = QStringLiteral("xfconf-query");
const QString kGsettings = QStringLiteral("gsettings");

// These names go into the state file and are compared again in setIcons and iconSchema, so
// renaming one would strand a setting saved earlier. The case none gives an empty name, which
// load() takes as nothing remembered.
QString iconBackendName(DesktopHygiene::IconBackend backend) {
    switch (backend) {
    case DesktopHygiene::IconBackend::xfce: return QStringLiteral("xfce");
    case DesktopHygiene::IconBackend::mate: return QStringLiteral("mate");
    case DesktopHygiene::IconBackend::cinnamon: return QStringLiteral("cinnamon");
    case DesktopHygiene::IconBackend::none: break;
    }
    return {};
}

// The names setQuiet compares with; they are stored on disk too and must stay in step with it.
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
    // Takes the stored name, not the enum, because a restore may concern a desktop other than the
    // current one. Other names, xfce among them, give an empty schema, which setIcons refuses.
    if (backend == QLatin1String("mate")) return QStringLiteral("org.mate.background");
    if (backend == QLatin1String("cinnamon")) return QStringLiteral("org.nemo.desktop");
    return {};
}

// The property path must stay last: readIcons takes it with last() to find its line in the
// listing. The same holds for the quiet property below.
const QStringList kXfceIconProperty{QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                                    QStringLiteral("/desktop-icons/style")};
const QStringList kXfceQuietProperty{QStringLiteral("-c"), QStringLiteral("xfce4-notifyd"), QStringLiteral("-p"),
                                     QStringLiteral("/do-not-disturb")};
const QString kGnomeNotifications = QStringLiteral("org.gnome.desktop.notifications");
// This switch has the opposite sense to Xfce's do-not-disturb: false here is silence, while true
// is silence there.
const QString kShowBanners = QStringLiteral("show-banners");
const QString kShowDesktopIcons = QStringLiteral("show-desktop-icons");

// Compares whole parts of a colon-separated list, ignoring case: "ubuntu:GNOME" has "gnome", but
// "GNOME-Classic" alone does not.
bool desktopHas(const QByteArray& currentDesktop, const char* name) {
    for (const QByteArray& part : currentDesktop.split(':')) {
        if (part.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Listing with values lets an unset property show as a missing line in a successful run, where
// asking for that property directly would report an error.
const QStringList kXfconfList{QStringLiteral("-l"), QStringLiteral("-v")};

QString booleanText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Drops what the tool printed and keeps the error, for callers that change a setting and need no
// output.
std::expected<void, ProcessError> succeeded(const std::expected<QByteArray, ProcessError>& result) {
    if (!result) return std::unexpected(result.error());
    return {};
}

}  // namespace

// The initialisers depend on each other: canHideIcons_ needs runner_ and iconBackend_, and load()
// needs stateFile_. Members are initialised in the order the class declares them, so those must be
// declared first.
DesktopHygiene::DesktopHygiene(ProcessRunner& runner, QString stateFile, const QByteArray& currentDesktop,
                               QObject* parent)
    : QObject(parent),
      runner_(runner),
      stateFile_(std::move(stateFile)),
      iconBackend_(iconBackendFor(currentDesktop)),
      quietBackend_(quietBackendFor(currentDesktop)),
      canHideIcons_(iconBackend_ != IconBackend::none &&
                    !runner_.findExecutable(iconBackend_ == IconBackend::xfce ? kXfconf : kGsettings).isEmpty()),
      state_(load()) {
    icons_ = state_.icons;
    quiet_ = state_.quiet;
    // A setting still remembered from an earlier run counts as kept until a restore is asked for.
    keepsIconsHidden_ = icons_.has_value();
    keepsQuiet_ = quiet_.has_value();
    queue_ = std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.desktop.tidying"));
}

DesktopHygiene::~DesktopHygiene() {
    // A restore asked for as the application quits still runs to its end.
    std::promise<void> drained;
    std::future<void> done = drained.get_future();
    // The marker is posted last, so in a serial queue it runs after the jobs already waiting.
    // Waiting for it also keeps the local promise alive while the job uses it.
    queue_->post([&drained] { drained.set_value(); });
    done.wait();
    queue_.reset();
}

QString DesktopHygiene::defaultStateFile() { return XdgPaths::appState() + QStringLiteral("/desktop-tidying.json"); }

// The first match wins. A desktop without a known icon switch, GNOME for one, gives none, and then
// hideDesktopIcons does nothing.
DesktopHygiene::IconBackend DesktopHygiene::iconBackendFor(const QByteArray& currentDesktop) {
    if (desktopHas(currentDesktop, "XFCE")) return IconBackend::xfce;
    if (desktopHas(currentDesktop, "MATE")) return IconBackend::mate;
    if (desktopHas(currentDesktop, "X-Cinnamon") || desktopHas(currentDesktop, "Cinnamon")) return IconBackend::cinnamon;
    return IconBackend::none;
}

DesktopHygiene::QuietBackend DesktopHygiene::quietBackendFor(const QByteArray& currentDesktop) {
    if (desktopHas(currentDesktop, "GNOME")) return QuietBackend::gnome;
    if (desktopHas(currentDesktop, "XFCE")) return QuietBackend::xfce;
    // Any other desktop, MATE and Cinnamon included, relies on the user's own scripts, so none is
    // not returned here.
    return QuietBackend::userScripts;
}

// Empty output gives the default. Otherwise only "1" and lower-case "true" count as true, after
// trimming: "true\n" is true, "yes" is false.
bool DesktopHygiene::readBool(const QByteArray& output, bool defaultValue) {
    const QString text = QString::fromUtf8(output).trimmed();
    if (text.isEmpty()) return defaultValue;
    return text == QLatin1String("1") || text == QLatin1String("true");
}

// For the property "/desktop-icons/style", the line "/desktop-icons/style   2" gives "2", while
// "/desktop-icons/style-old   3" is passed over because a "-" follows the name.
std::optional<QString> DesktopHygiene::listedXfconfValue(const QByteArray& output, const QString& property) {
    // One property a line, its name and then its value after some spaces;
    // a property that is not set is not listed.
    for (const QString& line : QString::fromUtf8(output).split(u'\n')) {
        if (!line.startsWith(property)) continue;
        const QString rest = line.mid(property.size());
        if (!rest.isEmpty() && !rest.front().isSpace()) continue;  // a longer name, or a child
        return rest.trimmed();
    }
    return std::nullopt;
}

QString DesktopHygiene::userScript(const QString& name) const {
    return XdgPaths::configHome() + QStringLiteral("/Tamsel/") + name;
}

void DesktopHygiene::hideDesktopIcons() {
    assertMainThread();
    if (!canHideIcons()) return;
    // The wish is recorded at once, whereas icons_ follows when the job has run and published its
    // result.
    keepsIconsHidden_ = true;
    enqueue(&DesktopHygiene::hideWork);
}

void DesktopHygiene::silenceNotifications() {
    assertMainThread();
    if (quietBackend_ == QuietBackend::none) return;
    keepsQuiet_ = true;
    enqueue(&DesktopHygiene::silenceWork);
}

void DesktopHygiene::restoreDesktopIcons() {
    assertMainThread();
    // There is no canHideIcons() check here, so a setting remembered under another desktop can
    // still be put back. With nothing remembered the job returns at once.
    keepsIconsHidden_ = false;
    enqueue(&DesktopHygiene::restoreIconsWork);
}

void DesktopHygiene::restoreNotifications() {
    assertMainThread();
    keepsQuiet_ = false;
    enqueue(&DesktopHygiene::restoreQuietWork);
}

void DesktopHygiene::restoreAll() {
    assertMainThread();
    // The two restores are separate jobs, so a failure of one does not keep the other from
    // running.
    restoreDesktopIcons();
    restoreNotifications();
}

void DesktopHygiene::restoreAround(const ScreenRecorder& recorder) {
    assertMainThread();
    // Both signals may come for one recording. The second restore then finds nothing remembered,
    // or tries again what failed the first time.
    connect(&recorder, &ScreenRecorder::recordingEnded, this, &DesktopHygiene::restoreAll);
    // The restore runs before the application has gone: destroying this
    // object waits for it.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DesktopHygiene::restoreAll);
}

// The callers run on the main thread, so queued_ is raised there and lowered in publish() without
// a lock. The job uses this object directly, which is why the destructor drains the queue first.
void DesktopHygiene::enqueue(void (DesktopHygiene::*work)()) {
    ++queued_;
    queue_->post([this, work] {
        (this->*work)();
        // The state is copied on the queue, before the next job can change it, so the main thread
        // does not read state_ while a job writes it. Qt drops the call if this object is
        // destroyed before it is delivered.
        QMetaObject::invokeMethod(this, [this, state = state_] { publish(state); }, Qt::QueuedConnection);
    });
}

void DesktopHygiene::publish(const State& state) {
    --queued_;
    setField(this, icons_, state.icons, &DesktopHygiene::rememberedIconsChanged);
    setField(this, quiet_, state.quiet, &DesktopHygiene::rememberedQuietChanged);
}

void DesktopHygiene::hideWork() {
    // A second hide must not read again: with style 2 remembered and 0 now set, it would remember
    // 0 and the icons would never come back.
    if (state_.icons) return;
    const std::expected<QString, ProcessError> current = readIcons();
    if (!current) {
        qCWarning(tidyLog).noquote() << "The desktop icons stay as they are: their setting could not be read."
                                     << errorDescription(current.error());
        // Without the old value there would be nothing to put back, so nothing is changed.
        return;
    }
    const QString backend = iconBackendName(iconBackend_);
    state_.icons = Remembered{backend, *current};
    // Remembered on disk before anything changes, so a crash right after
    // still leaves a way back.
    save();
    if (const auto hidden = setIcons(backend, iconBackend_ == IconBackend::xfce ? QStringLiteral("0") : booleanText(false));
        !hidden) {
        qCWarning(tidyLog).noquote() << "The desktop icons could not be hidden." << errorDescription(hidden.error());
    }
}

void DesktopHygiene::silenceWork() {
    // As with the icons, the first value read is kept; reading again would remember our own
    // silence as the user's setting.
    if (state_.quiet) return;
    const std::expected<QString, ProcessError> current = readQuiet();
    if (!current) {
        // Having no such script is ordinary on a desktop without a known switch, so it is logged
        // for debugging and not as a warning.
        if (quietBackend_ == QuietBackend::userScripts) {
            qCDebug(tidyLog) << "no trusted script to turn Do Not Disturb on";
        } else {
            qCWarning(tidyLog).noquote() << "Do Not Disturb stays as it is: its setting could not be read."
                                         << errorDescription(current.error());
        }
        return;
    }
    const QString backend = quietBackendName(quietBackend_);
    state_.quiet = Remembered{backend, *current};
    save();
    // The value is empty because setQuiet ignores it when silencing.
    if (const auto silenced = setQuiet(backend, {}, true); !silenced)
        qCWarning(tidyLog).noquote() << "Do Not Disturb could not be turned on." << errorDescription(silenced.error());
}

void DesktopHygiene::restoreIconsWork() {
    if (!state_.icons) return;
    // Uses the stored backend, not iconBackend_, since the file may have been written in a session
    // of another desktop.
    if (const auto put = setIcons(state_.icons->backend, state_.icons->value); !put) {
        qCWarning(tidyLog).noquote() << "The desktop icons could not be put back; the next restore tries again."
                                     << errorDescription(put.error());
        return;
    }
    // Forgotten only after the setting is back. If the application stops before save(), the next
    // restore just writes the same value once more.
    state_.icons.reset();
    save();
}

void DesktopHygiene::restoreQuietWork() {
    if (!state_.quiet) return;
    if (const auto put = setQuiet(state_.quiet->backend, state_.quiet->value, false); !put) {
        qCWarning(tidyLog).noquote() << "Do Not Disturb could not be put back; the next restore tries again."
                                     << errorDescription(put.error());
        return;
    }
    state_.quiet.reset();
    save();
}

// Looks the tool up at each call, unlike canHideIcons_, which is settled once at construction. A
// missing tool gives notStarted, the same error as a backend with nothing to run.
std::expected<QByteArray, ProcessError> DesktopHygiene::runTool(const QString& tool, const QStringList& arguments) {
    const QString program = runner_.findExecutable(tool);
    if (program.isEmpty()) {
        qCDebug(tidyLog) << tool << "is not installed";
        return std::unexpected(ProcessError::notStarted);
    }
    return runner_.run(program, arguments);
}

std::expected<QString, ProcessError> DesktopHygiene::readIcons() {
    switch (iconBackend_) {
    case IconBackend::xfce: {
        const auto listed = runTool(kXfconf, kXfceIconProperty + kXfconfList);
        if (!listed) return std::unexpected(listed.error());
        // Not set: remembered as empty, and put back by removing ours.
        return listedXfconfValue(*listed, kXfceIconProperty.last()).value_or(QString());
    }
    case IconBackend::mate:
    case IconBackend::cinnamon: {
        const auto printed =
            runTool(kGsettings, {QStringLiteral("get"), iconSchema(iconBackendName(iconBackend_)), kShowDesktopIcons});
        if (!printed) return std::unexpected(printed.error());
        // Stored as plain "true" or "false", ready to be handed back to the tool by setIcons.
        // Empty output counts as icons shown.
        return booleanText(readBool(*printed, true));
    }
    case IconBackend::none: break;
    }
    return std::unexpected(ProcessError::notStarted);
}

std::expected<QString, ProcessError> DesktopHygiene::readQuiet() {
    switch (quietBackend_) {
    case QuietBackend::gnome: {
        const auto printed = runTool(kGsettings, {QStringLiteral("get"), kGnomeNotifications, kShowBanners});
        if (!printed) return std::unexpected(printed.error());
        // This is the state of the banners, so "true" means notifications were not silenced.
        return booleanText(readBool(*printed, true));
    }
    case QuietBackend::xfce: {
        const auto listed = runTool(kXfconf, kXfceQuietProperty + kXfconfList);
        if (!listed) return std::unexpected(listed.error());
        return listedXfconfValue(*listed, kXfceQuietProperty.last()).value_or(QString());
    }
    case QuietBackend::userScripts:
        // Nothing to read: the scripts are trusted to undo what they did.
        if (!runner_.isTrustedUserExecutable(userScript(QStringLiteral("Orlune Do Not Disturb On"))))
            return std::unexpected(ProcessError::notStarted);
        // An empty value here means that the script can be used, not that a setting was unset; the
        // backend name tells setQuiet which is meant.
        return QString();
    case QuietBackend::none: break;
    }
    return std::unexpected(ProcessError::notStarted);
}

std::expected<void, ProcessError> DesktopHygiene::setIcons(const QString& backend, const QString& value) {
    if (backend == QLatin1String("xfce")) {
        // An unset property was the desktop's default: removing ours gives it back.
        if (value.isEmpty()) return succeeded(runTool(kXfconf, kXfceIconProperty + QStringList{QStringLiteral("-r")}));
        // The property may not exist yet, so -n creates it and -t gives the type that needs.
        // Restoring style 2 ends in "-n -t int -s 2".
        return succeeded(runTool(kXfconf, kXfceIconProperty + QStringList{QStringLiteral("-n"), QStringLiteral("-t"),
                                                                          QStringLiteral("int"), QStringLiteral("-s"),
                                                                          value}));
    }
    const QString schema = iconSchema(backend);
    // A backend name from the state file that matches no known desktop ends here, and its entry
    // stays remembered.
    if (schema.isEmpty()) return std::unexpected(ProcessError::notStarted);
    return succeeded(runTool(kGsettings, {QStringLiteral("set"), schema, kShowDesktopIcons, value}));
}

std::expected<void, ProcessError> DesktopHygiene::setQuiet(const QString& backend, const QString& value, bool silence) {
    if (backend == QLatin1String("gnome")) {
        return succeeded(runTool(kGsettings, {QStringLiteral("set"), kGnomeNotifications, kShowBanners,
                                              silence ? booleanText(false) : value}));
    }
    if (backend == QLatin1String("xfce")) {
        // The test of silence matters: silenceWork passes an empty value too, and without the test
        // that would remove the property instead of setting it to true.
        if (!silence && value.isEmpty())
            return succeeded(runTool(kXfconf, kXfceQuietProperty + QStringList{QStringLiteral("-r")}));
        return succeeded(runTool(kXfconf, kXfceQuietProperty + QStringList{QStringLiteral("-n"), QStringLiteral("-t"),
                                                                           QStringLiteral("bool"), QStringLiteral("-s"),
                                                                           silence ? booleanText(true) : value}));
    }
    if (backend == QLatin1String("userScripts")) {
        const QString script =
            userScript(silence ? QStringLiteral("Orlune Do Not Disturb On") : QStringLiteral("Orlune Do Not Disturb Off"));
        // Checked again at each run, because a restore can come long after the check in readQuiet,
        // even in a later run of the application.
        if (!runner_.isTrustedUserExecutable(script)) return std::unexpected(ProcessError::notStarted);
        return succeeded(runner_.run(script, {}));
    }
    return std::unexpected(ProcessError::notStarted);
}

DesktopHygiene::State DesktopHygiene::load() const {
    QFile file(stateFile_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Unreadable JSON gives an empty object, and so, like a missing file, no remembered settings.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const auto read = [&root](const char* key) -> std::optional<Remembered> {
        const QJsonObject half = root.value(QLatin1String(key)).toObject();
        const QString backend = half.value(QLatin1String("backend")).toString();
        // The backend marks whether a half is present. An empty value is kept, since for Xfce it
        // means that the property was unset.
        if (backend.isEmpty()) return std::nullopt;
        return Remembered{backend, half.value(QLatin1String("value")).toString()};
    };
    return State{read("icons"), read("doNotDisturb")};
}

void DesktopHygiene::save() const {
    // With nothing left to put back the file is removed, so the next start remembers nothing.
    if (!state_.icons && !state_.quiet) {
        QFile::remove(stateFile_);
        return;
    }
    QJsonObject root;
    const auto write = [&root](const char* key, const std::optional<Remembered>& half) {
        // A half that is not remembered is left out, which load() reads back as none. Icons at
        // style 2 are stored as backend "xfce" and value "2".
        if (half) root.insert(QLatin1String(key), QJsonObject{{"backend", half->backend}, {"value", half->value}});
    };
    write("icons", state_.icons);
    write("doNotDisturb", state_.quiet);
    QDir().mkpath(QFileInfo(stateFile_).absolutePath());
    // A write that fails keeps the settings remembered before (and says so in the log).
    (void)StateFile::write(stateFile_, QJsonDocument(root).toJson());
}
