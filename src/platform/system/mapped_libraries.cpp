#include "platform/system/mapped_libraries.h"

#include <QFile>
#include <QSet>

namespace MappedLibraries {

QStringList in(const QByteArray& maps) {
    QSet<QString> names;
    for (const QByteArray& line : maps.split('\n')) {
        // "address perms offset device inode path": the path starts at the first '/'.
        const qsizetype path = line.indexOf('/');
        if (path < 0) continue;
        const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
        // "libfoo.so", "libfoo.so.6", "libfoo-1.0.so.0.1": a shared object, not a data file or the executable.
        if (file.contains(".so") && (file.endsWith(".so") || file.contains(".so.")))
            names.insert(QString::fromUtf8(file));
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

QStringList now() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    return in(maps.readAll());
}

}  // namespace MappedLibraries
