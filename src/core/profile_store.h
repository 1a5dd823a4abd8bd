#pragma once

#include "core/profile.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

// The profiles of the user and the current one, kept in "profiles.json"
// ($XDG_DATA_HOME/Tamsel unless another folder is given). Loads, or creates
// the first profile, before the constructor returns. A file that exists but
// cannot be decoded is kept beside the new one
// ("profiles.json.unreadable-<unix time>") rather than overwritten.
class ProfileStore : public QObject {
    Q_OBJECT

public:
    explicit ProfileStore(const QString& directory = {}, QObject* parent = nullptr);

    // All profiles, in file order.
    const std::vector<Profile>& profiles() const { return profiles_; }
    // The current profile: the only one; none when the file holds several.
    const std::optional<Profile>& current() const { return current_; }
    QString filePath() const { return filePath_; }

    // Replaces the profile with the same id and saves; an unknown id changes nothing.
    void update(const Profile& profile);
    // Counts one capture (a movie when isVideo) in the current profile.
    void recordCapture(bool isVideo);
    // Renames the current profile to the trimmed name; a blank name does nothing.
    void renameCurrent(const QString& name);

Q_SIGNALS:
    void profilesChanged(const std::vector<Profile>& profiles);
    void currentChanged(const std::optional<Profile>& current);

private:
    void load();
    void bootstrap();
    void persist();
    void keepUnreadableFile(const QString& reason);
    void setProfiles(std::vector<Profile> profiles);
    void setCurrent(std::optional<Profile> profile);

    QString filePath_;
    std::vector<Profile> profiles_;
    std::optional<Profile> current_;
};
