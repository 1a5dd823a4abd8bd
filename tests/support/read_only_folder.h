#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Turns a folder that took files read-only for as long as this lives, as a
// user or a mount would while a recording is written into it: files already
// open there are still written, but no name can be made, changed or removed.
// Its owner loses the write permission; root, whom permissions do not stop,
// is kept out by the immutable attribute, where the file system and the
// process's capabilities allow it. isHeld() says whether it took.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        if (::geteuid() != 0) {
            held_ = QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        descriptor_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor_ < 0) return;
        int flags = 0;
        if (::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        held_ = ::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool isHeld() const { return held_; }

    // Writable again (also on the way out, so that the folder can be removed).
    void release() {
        if (held_) {
            if (descriptor_ < 0) {
                QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            } else {
                int flags = 0;
                if (::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) == 0) {
                    flags &= ~FS_IMMUTABLE_FL;
                    ::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags);
                }
            }
            held_ = false;
        }
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }

private:
    QString path_;
    int descriptor_ = -1;
    bool held_ = false;
};
