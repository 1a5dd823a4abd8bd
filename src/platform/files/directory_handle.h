#pragma once

#include <QFile>
#include <QString>

#include <dirent.h>

#include <memory>

// An open directory stream (opendir(3)), closed when its owner goes.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// Opens `folder` to read its entries; empty when it cannot be opened.
inline DirectoryHandle openDirectory(const QString& folder) {
    return DirectoryHandle(::opendir(QFile::encodeName(folder).constData()));
}
