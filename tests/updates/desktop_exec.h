/*
 * Reads a desktop entry's command back into separate arguments, so that tests can compare it with
 * the path that went in. The last Exec line wins; its string escapes are undone first and the
 * result is then split at unquoted spaces. An entry without such a line, or a file that can't be
 * opened, gives an empty list.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace DesktopExec {

// The arguments of a desktop entry's Exec line, unquoted as a launcher does.
inline QStringList fromEntry(const QByteArray& entry) {
    QString value;
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec=")) value = QString::fromUtf8(line.mid(5));
    // The string value's escapes first, then the quoting of the arguments.
    QString unescaped;
    // Inside quotes a literal backslash is four in the file: this pass leaves two of them, and the
    // next pass leaves one.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == u'\\' && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            unescaped += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next == u'r' ? QChar(u'\r') : next;
        } else {
            unescaped += value.at(i);
        }
    }
    QStringList arguments;
    QString current;
    // started tells an empty quoted argument, which is kept, from a run of spaces, which adds
    // nothing.
    bool quoted = false, started = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped.at(i);
        if (quoted && c == u'\\' && i + 1 < unescaped.size()) current += unescaped.at(++i);
        else if (c == u'"') quoted = !quoted, started = true;
        else if (c == u'%' && i + 1 < unescaped.size() && unescaped.at(i + 1) == u'%') current += c, ++i, started = true;
        else if (!quoted && c == u' ') {
            if (started) arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started) arguments << current;
    return arguments;
}

inline QStringList arguments(const QString& entryPath) {
    QFile file(entryPath);
    return file.open(QIODevice::ReadOnly) ? fromEntry(file.readAll()) : QStringList();
}

}  // namespace DesktopExec
