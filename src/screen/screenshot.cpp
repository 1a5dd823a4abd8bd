#include "screen/screenshot.h"

#include "core/app_preferences.h"
#include "platform/file_ops.h"
#include "platform/no_replace_move.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryFile>

QString Screenshot::fileName(const QDateTime& takenAt) {
    const QLocale posix(QLocale::C);
    return QStringLiteral("Orlune Screenshot %1.png")
        .arg(posix.toString(takenAt, QStringLiteral("yyyy-MM-dd 'at' h.mm.ss AP")));
}

std::expected<QString, ScreenshotError> Screenshot::write(const QImage& image, const QDateTime& takenAt) const {
    if (image.isNull()) return std::unexpected(ScreenshotError::noPicture());
    const QString folder = preferences_.screenshotDirectory();
    // Written aside in the same folder, then moved to a free name in one step.
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".screenshot-XXXXXX.png")));
    if (!temporary.open() || !image.save(&temporary, "PNG") || !temporary.flush()) {
        return std::unexpected(ScreenshotError::writeFailed());
    }
    (void)FileOps::giveNewFileMode(temporary.fileName());  // private while written, readable once published
    auto moved = NoReplaceMove::moveToFreeName(temporary.fileName(), folder, fileName(takenAt));
    if (!moved) return std::unexpected(ScreenshotError::saveFailed(moved.error().errorDescription()));
    temporary.setAutoRemove(false);
    return *moved;
}
