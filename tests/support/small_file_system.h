#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <cstdint>
#include <memory>

// A small file system of its own mounted over a folder for one test, so that
// writing into that folder runs out of room ("No space left on device") as a
// full disk does. Mounting needs the right to (root, or a user namespace);
// where it is refused, mount() gives nothing and the test says so or takes
// another way. The folder's own content is hidden while it is mounted.
class SmallFileSystem {
public:
    static std::unique_ptr<SmallFileSystem> mount(const QString& folder, std::int64_t bytes) {
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray options = "size=" + QByteArray::number(qlonglong(bytes)) + ",mode=0700";
        if (::mount("orlune-test", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            return nullptr;
        return std::unique_ptr<SmallFileSystem>(new SmallFileSystem(path));
    }
    ~SmallFileSystem() { ::umount2(path_.constData(), MNT_DETACH); }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

private:
    explicit SmallFileSystem(QByteArray path) : path_(std::move(path)) {}
    QByteArray path_;
};
