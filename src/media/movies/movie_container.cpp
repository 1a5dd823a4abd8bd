/*
 * Maps each container to its raw value and FFmpeg muxer name, and a stored format string back to a
 * container.
 */
#include "media/movies/movie_container.h"

// Without a default case the compiler can warn when a new container is left out.
QString toRaw(MovieContainer container) {
    switch (container) {
    case MovieContainer::mov: break;
    case MovieContainer::mp4: return QStringLiteral("mp4");
    case MovieContainer::m4a: return QStringLiteral("m4a");
    }
    return QStringLiteral("mov");
}

const char* muxerName(MovieContainer container) {
    switch (container) {
    case MovieContainer::mov: break;
    case MovieContainer::mp4: return "mp4";
    case MovieContainer::m4a: return "ipod";  // FFmpeg's M4A flavour of MP4
    }
    return "mov";
}

// The comparison is case-sensitive: "MP4" gives QuickTime.
MovieContainer movieContainerFor(const QString& format) {
    return format == QLatin1String("mp4") ? MovieContainer::mp4 : MovieContainer::mov;
}
