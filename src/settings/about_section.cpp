/*
 * Builds a card of four facts whose values come from callbacks rather than stored strings. The
 * constructor ties the models' change signals to the refresh of the row concerned, and the static
 * text functions turn an absent value into a placeholder. The rows are also kept in a list, in
 * display order, for lookup by title.
 */
#include "settings/about_section.h"

#include "camera/stream/capture_core.h"
#include "core/profile_store.h"
#include "settings/general_section.h"
#include "settings/settings_row.h"
#include "settings/settings_group.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {

QString missing() { return QStringLiteral("\u2014"); }

}  // namespace

AboutSection::AboutSection(CaptureCore& capture, ProfileStore& profiles, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("aboutSection"));
    // The row callbacks keep these pointers, so both models must outlive the rows.
    CaptureCore* camera = &capture;
    ProfileStore* store = &profiles;
    SettingsRow* version = SettingsRow::info(tr("Version"), [] { return GeneralSection::appVersion(); });
    SettingsRow* device = SettingsRow::info(tr("Camera"), [camera] { return cameraText(camera->expectedDevice()); });
    SettingsRow* resolution =
        SettingsRow::info(tr("Resolution"), [camera] { return resolutionText(camera->capabilities()); });
    SettingsRow* profile = SettingsRow::info(tr("Profile"), [store] { return profileText(store->current()); });
    rows_ << version << device << resolution << profile;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsGroup::section(
        tr("About"),
        SettingsRow::column({version, SettingsRow::divider(), device, SettingsRow::divider(), resolution,
                             SettingsRow::divider(), profile}),
        this));
    connect(camera, &CaptureCore::deviceChanged, device, &SettingsRow::refresh);
    // Listed at start, before any camera has run.
    connect(camera, &CaptureCore::availableDevicesChanged, device, &SettingsRow::refresh);
    // The version row has no such connection, as its text does not come from either model.
    connect(camera, &CaptureCore::capabilitiesChanged, resolution, &SettingsRow::refresh);
    connect(store, &ProfileStore::currentChanged, profile, &SettingsRow::refresh);
}

QString AboutSection::cameraText(const std::optional<CameraDevice>& device) {
    return device ? device->localizedName : tr("None found");
}

QString AboutSection::resolutionText(const CaptureCapabilities& capabilities) {
    // The width alone decides whether a size is known: 1920 with a height of 0 would read "1920 ×
    // 0".
    if (capabilities.maxWidth < 1) return missing();
    return QStringLiteral("%1 \u00D7 %2").arg(capabilities.maxWidth).arg(capabilities.maxHeight);
}

// Only an absent profile gives the dash; one with an empty name shows as empty text.
QString AboutSection::profileText(const std::optional<Profile>& profile) { return profile ? profile->name : missing(); }

// The rows were given translated titles, which matters to a caller passing a literal.
SettingsRow* AboutSection::row(const QString& title) const {
    return SettingsRow::named(rows_, title);
}
