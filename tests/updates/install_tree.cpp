#include "install_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

void writeFile(const QString& path, const QByteArray& content, int mode) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

QString quoted(const QString& path) { return u'\'' + QString(path).replace(u'\'', QStringLiteral("'\\''")) + u'\''; }

}  // namespace

namespace InstallTree {

void write(const QString& root, const QString& marker, int programMode) {
    writeFile(root + QStringLiteral("/orlune-install.json"),
              QStringLiteral(R"({"name": "Orlune", "version": "1.0", "arch": "%1", "executable": "bin/orlune"})")
                  .arg(QSysInfo::buildCpuArchitecture())
                  .toUtf8(),
              0644);
    // The arguments go in under another name first, so that a reader never
    // sees half of them.
    const QString program = QStringLiteral("#!/bin/sh\necho $$ > %1\nprintf '%s\\n' \"$@\" > %2\nmv %2 %3\nsleep 30\n")
                                .arg(quoted(marker + QStringLiteral(".pid")), quoted(marker + QStringLiteral(".part")),
                                     quoted(marker));
    writeFile(root + QStringLiteral("/bin/orlune"), program.toUtf8(), programMode);
    writeFile(root + QStringLiteral("/share/private.txt"), "only mine", 0600);
    QFile::link(QStringLiteral("../bin/orlune"), root + QStringLiteral("/share/orlune-link"));
}

QStringList listing(const QString& root) {
    namespace fs = std::filesystem;
    QStringList entries;
    const fs::path top(QFile::encodeName(root).toStdString());
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
        const fs::file_status status = entry.symlink_status();
        QString line = QString::fromStdString(entry.path().lexically_relative(top).string()) +
                       QStringLiteral(" %1").arg(int(status.permissions()), 0, 8);
        if (fs::is_symlink(status)) line += QStringLiteral(" link ") + QString::fromStdString(fs::read_symlink(entry.path()).string());
        else if (fs::is_directory(status)) line += QStringLiteral(" folder");
        else {
            QFile file(QString::fromStdString(entry.path().string()));
            line += QStringLiteral(" file ") + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : "");
        }
        entries << line;
    }
    entries.sort();
    return entries;
}

QStringList markerArguments(const QString& marker) {
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray content = file.readAll();
    if (content.endsWith('\n')) content.chop(1);
    // With no arguments the program writes one empty line.
    return content.isEmpty() ? QStringList() : QString::fromUtf8(content).split(u'\n');
}

void stopProgram(const QString& marker) {
    QFile file(marker + QStringLiteral(".pid"));
    if (!file.open(QIODevice::ReadOnly)) return;
    // Its own session and process group: the shell and its sleep go together.
    if (const int pid = file.readAll().trimmed().toInt(); pid > 0) ::kill(-pid, SIGKILL);
}

}  // namespace InstallTree
