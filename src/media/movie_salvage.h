#pragma once

#include "media/movie_error.h"

#include <QString>

#include <cstdint>
#include <expected>

// What can be kept of a fragmented MOV/MP4 file whose writer stopped without
// finishing it (a crash, a kill): its headers and every complete fragment, up
// to the first box the writer did not complete.
struct MovieSalvage {
    int fragments = 0;            // complete fragments (a header and its media)
    std::int64_t keptBytes = 0;   // the length that holds them; the rest is cut
    QString container;            // "mov" (QuickTime brand) or "mp4"

    bool isPlayable() const { return fragments > 0; }

    // Reads the file's top-level boxes. Fails only when it cannot be read.
    static std::expected<MovieSalvage, MovieError> inspect(const QString& path);
};
