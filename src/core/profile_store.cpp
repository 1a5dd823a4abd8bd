/*
 * Keeps the list of profiles and the current one in memory, backed by a JSON file. The constructor
 * loads that file, or creates a first profile when there is none to use. Later edits copy the
 * current profile, change the copy and hand it to update(), which replaces the entry with the same
 * id, refreshes the current copy and writes the whole list. The current profile is a separate
 * copy, not a reference into the list, so both have to be changed together.
 */
#include "core/profile_store.h"

#include "core/boot_trace.h"
#include "core/capture_mode.h"
#include "core/photo_format.h"
#include "platform/files/no_replace_move.h"
#include "platform/files/state_file.h"
#include "platform/files/xdg_paths.h"
#include "platform/system/observable_field.h"
#include "platform/system/user_account.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcProfiles, "com.renholt.tamsel.profiles")

namespace {

const QString kFileName = QStringLiteral("profiles.json");

// Carries a fresh random id, so each call makes a distinct profile, with the creation time in UTC.
Profile makeFirstProfile() {
    Profile profile;
    profile.id = QUuid::createUuid();
    profile.name = UserAccount::fullName();
    profile.symbol = QStringLiteral("person.fill");
    profile.accentHex = QStringLiteral("FFD629");
    profile.isAdmin = false;
    profile.created = QDateTime::currentDateTimeUtc();
    profile.preferences = Profile::Preferences{
        .lastMode = toRaw(CaptureMode::photo),
        .gridEnabled = false,
        .levelEnabled = false,
        .mirrorPreview = true,
        .mirrorCaptures = false,
        .timerSeconds = 0,
        .filterID = QStringLiteral("none"),
        .format = toRaw(PhotoFormat::heif),
    };
    profile.stats = Profile::Stats{};
    return profile;
}

}  // namespace

ProfileStore::ProfileStore(const QString& directory, QObject* parent) : QObject(parent) {
    const QString folder = directory.isEmpty() ? XdgPaths::appData() : directory;
    QDir().mkpath(folder);  // a folder that cannot be made shows up when saving
    // Has to be set before load(), which reads this path and, through bootstrap(), may also write
    // to it.
    filePath_ = QDir(folder).filePath(kFileName);
    Boot::mark(QStringLiteral("ProfileStore: loading ") + filePath_);
    load();
    Boot::mark(QStringLiteral("ProfileStore: loaded %1 profile(s)").arg(profiles_.size()));
}

// Every early return goes through bootstrap(), so loading ends with at least one profile in the
// list.
void ProfileStore::load() {
    QFile file(filePath_);
    if (!file.exists()) {
        bootstrap();
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        keepUnreadableFile(file.errorString());
        bootstrap();
        return;
    }
    std::expected<std::vector<Profile>, ProfileError> decoded = ProfileCoding::decodeProfiles(file.readAll());
    // Closed before the file may be moved aside under another name.
    file.close();
    if (!decoded) {
        keepUnreadableFile(decoded.error().errorDescription());
        bootstrap();
        return;
    }
    // A valid file holding [] is handled like an absent one and is not set aside.
    if (decoded->empty()) {
        bootstrap();
        return;
    }
    setProfiles(std::move(*decoded));
    // The store never picks one of several profiles.
    if (profiles_.size() == 1) setCurrent(profiles_.front());
}

void ProfileStore::keepUnreadableFile(const QString& reason) {
    // The suffix is the time in Unix seconds, giving a name like
    // profiles.json.unreadable-1000000000.
    const QString keptName =
        kFileName + QStringLiteral(".unreadable-%1").arg(QDateTime::currentSecsSinceEpoch());
    const std::expected<QString, FileError> kept =
        NoReplaceMove::moveToFreeName(filePath_, QFileInfo(filePath_).absolutePath(), keptName);
    if (kept) {
        qCWarning(lcProfiles).noquote() << "The profiles file could not be read (" + reason + "); kept it as"
                                        << *kept << "and started a new one";
        Boot::mark(QStringLiteral("ProfileStore: kept unreadable profiles as ") + *kept);
    } else {
        qCWarning(lcProfiles).noquote() << "The profiles file could not be read (" + reason +
                                               ") nor set aside:" << kept.error().errorDescription();
    }
}

void ProfileStore::bootstrap() {
    Profile first = makeFirstProfile();
    setProfiles({first});
    setCurrent(first);
    // Comes after setProfiles(), because persist() writes whatever profiles_ holds.
    persist();
    qCInfo(lcProfiles) << "Created the first profile";
}

void ProfileStore::persist() {
    const QByteArray json = QJsonDocument(ProfileCoding::encode(profiles_)).toJson(QJsonDocument::Indented);
    // A write that fails keeps the last saved profiles (and says so in the log).
    (void)StateFile::write(filePath_, json);
}

void ProfileStore::update(const Profile& profile) {
    const auto entry = std::find_if(profiles_.begin(), profiles_.end(),
                                    [&](const Profile& candidate) { return candidate.id == profile.id; });
    // An unknown id is ignored: nothing is added, signalled or written.
    if (entry == profiles_.end()) return;
    // Edits a copy so that the member itself changes only through setProfiles(), which is tied to
    // the change signal.
    std::vector<Profile> edited = profiles_;
    edited.at(static_cast<std::size_t>(entry - profiles_.begin())) = profile;
    setProfiles(std::move(edited));
    // Without this the current copy would keep the old values, and the next recordCapture() would
    // start from them and undo the edit.
    if (current_ && current_->id == profile.id) setCurrent(profile);
    persist();
}

// Counts on a copy whose id is unchanged, so update() finds the entry; each capture therefore
// rewrites the file.
void ProfileStore::recordCapture(bool isVideo) {
    if (!current_) return;
    Profile counted = *current_;
    if (isVideo) ++counted.stats.videoCount;
    else ++counted.stats.photoCount;
    counted.stats.lastCapture = QDateTime::currentDateTimeUtc();
    update(counted);
}

void ProfileStore::renameCurrent(const QString& name) {
    // "  Ana " becomes "Ana"; a name of spaces alone becomes empty and leaves the old one in
    // place.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !current_) return;
    Profile renamed = *current_;
    renamed.name = trimmed;
    update(renamed);
}

void ProfileStore::setProfiles(std::vector<Profile> profiles) {
    setField(this, profiles_, std::move(profiles), &ProfileStore::profilesChanged);
}

// Passing nothing clears the current profile.
void ProfileStore::setCurrent(std::optional<Profile> profile) {
    setField(this, current_, std::move(profile), &ProfileStore::currentChanged);
}
