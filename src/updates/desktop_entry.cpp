#include "updates/desktop_entry.h"

#include "platform/files/state_file.h"

#include <QDir>

namespace {

// A value of the string type: backslash and the control characters escaped.
QString escapedValue(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\') escaped += QStringLiteral("\\\\");
        else if (c == u'\n') escaped += QStringLiteral("\\n");
        else if (c == u'\t') escaped += QStringLiteral("\\t");
        else if (c == u'\r') escaped += QStringLiteral("\\r");
        else escaped += c;
    }
    return escaped;
}

// One Exec argument in double quotes: ", `, $ and \ escaped inside them, and
// % doubled so that it is no field code.
QString quotedArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

}  // namespace

namespace DesktopEntry {

QByteArray forInstall(const QByteArray& templateText, const QString& executable, const QString& icon) {
    QByteArrayList lines = templateText.split('\n');
    for (QByteArray& line : lines) {
        if (line.startsWith("Exec="))
            line = "Exec=" + escapedValue(quotedArgument(executable) + QStringLiteral(" %u")).toUtf8();
        else if (line.startsWith("Icon="))
            line = "Icon=" + escapedValue(icon).toUtf8();
    }
    return lines.join('\n');
}

std::expected<void, FileError> write(const QString& folder, const QByteArray& entry) {
    if (!QDir().mkpath(folder)) return std::unexpected(FileError::failed(QStringLiteral("Cannot make %1").arg(folder)));
    // Whole or not at all: on a full disk the entry written before stays.
    return StateFile::write(QDir(folder).filePath(QStringLiteral("orlune.desktop")), entry);
}

}  // namespace DesktopEntry
