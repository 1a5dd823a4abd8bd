#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A home folder of one benchmark run's own, removed when it ends, so nothing
// a benchmark writes (captures, settings, caches) lands in the user's: while
// it lives, HOME and the XDG base folders point inside it. Made before the
// application object, which reads them.
class ThrowawayHome {
public:
    ThrowawayHome() {
        const QByteArray home = QFile::encodeName(folder_.path());
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_STATE_HOME", home + "/.local/state");
    }
    ThrowawayHome(const ThrowawayHome&) = delete;
    ThrowawayHome& operator=(const ThrowawayHome&) = delete;

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};
