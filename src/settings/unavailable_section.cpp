/*
 * Lists two limits as rows whose reasons come from functions. The flash text is fixed, while the
 * high-speed text is worked out from the camera's current maximum frame rate by highSpeedReason().
 * A capabilitiesChanged signal refreshes just that second row.
 */
#include "settings/unavailable_section.h"

#include "camera/stream/capture_core.h"
#include "settings/camera_tab.h"
#include "settings/settings_row.h"
#include "settings/settings_group.h"

#include <QLabel>
#include <QVBoxLayout>

UnavailableSection::UnavailableSection(CaptureCore& capture, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("unavailableSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SettingsRow* flash = SettingsRow::unavailable(tr("Flash"), [] { return tr("This camera has no flash."); });
    // The row's lambda keeps this pointer and reads the capabilities when called, so the capture
    // object must outlive the row.
    CaptureCore* camera = &capture;
    SettingsRow* highSpeed = SettingsRow::unavailable(
        tr("High-speed capture"), [camera] { return highSpeedReason(camera->capabilities().maxFrameRate); });
    rows_ << flash << highSpeed;
    QWidget* group = SettingsGroup::section(tr("Not available on this computer"),
                                             SettingsRow::column({flash, SettingsRow::divider(), highSpeed}), this);
    group->layout()->addWidget(SettingsGroup::footnote(
        tr("These are hardware and platform limits, not settings. Portrait, Cinematic and Slo-Mo work around "
           "them in software and say so when you use them."),
        group));
    layout->addWidget(group);
    // With the row as receiver, Qt drops the connection when the row is destroyed.
    connect(&capture, &CaptureCore::capabilitiesChanged, highSpeed, &SettingsRow::refresh);
}

QString UnavailableSection::highSpeedReason(double framesPerSecond) {
    // Before the camera has run its rate is not known: a dash, never "0 fps".
    if (CameraTab::wholeFrameRate(framesPerSecond) < 1) return QStringLiteral("\u2014");
    // Uses the same whole-number conversion as the check above, so a rate that converts to 0
    // cannot reach this text.
    return tr("This camera records at %1 fps.").arg(CameraTab::wholeFrameRate(framesPerSecond));
}
