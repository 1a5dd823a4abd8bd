/*
 * Finds out whether GNOME's control centre can be opened and starts it on its camera page.
 * openCameraPage repeats the availability check itself, so callers need not ask first.
 */
#include "platform/desktop/privacy_settings.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

namespace {

Q_LOGGING_CATEGORY(privacyLog, "orlune.platform.privacy")

}  // namespace

namespace PrivacySettings {

bool isAvailable(const QByteArray& currentDesktop) {
    bool gnome = false;
    // Whole names are compared, in any letter case: "ubuntu:GNOME" matches, "GNOME-Classic" alone
    // does not.
    for (const QByteArray& name : currentDesktop.split(':')) gnome = gnome || name.trimmed().compare("GNOME", Qt::CaseInsensitive) == 0;
    return gnome && !QStandardPaths::findExecutable(QString::fromLatin1(kProgram)).isEmpty();
}

bool isAvailable() { return isAvailable(qgetenv("XDG_CURRENT_DESKTOP")); }

void openCameraPage() {
    if (!isAvailable()) return;
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kProgram));
    // An argument list, never a shell line.
    if (!QProcess::startDetached(program, {QStringLiteral("camera")}))
        qCWarning(privacyLog) << "could not start" << program;
}

}  // namespace PrivacySettings
