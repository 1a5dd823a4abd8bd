#pragma once

#include "media/movies/movie_container.h"
#include "media/movies/movie_error.h"

#include <QString>

#include <cstdint>
#include <expected>

// What can be kept of a fragmented MOV/MP4 file whose writer stopped without
// finishing it (a crash, a kill, a full disk): its headers and every complete
// fragment, up to the first box the writer did not complete.
struct MovieSalvage {
    int fragments = 0;            // complete fragments (a header and its media)
    std::int64_t keptBytes = 0;   // the length that holds them; the rest is cut
    MovieContainer container = MovieContainer::mp4;  // mov for the QuickTime brand
    double keptSeconds = 0;       // how long the kept pictures play; set by cut()

    bool isPlayable() const { return fragments > 0; }

    // Reads the file's top-level boxes. Fails only when it cannot be read.
    static std::expected<MovieSalvage, MovieError> inspect(const QString& path);

    // Cuts the file after its last complete fragment, when it has one, and
    // measures how long what is left plays. A file without a complete
    // fragment is left as it is. Fails when the file cannot be read or cut.
    // The one place both the recovery at start-up and a recording that
    // stops on a write failure keep what a movie holds.
    static std::expected<MovieSalvage, MovieError> cut(const QString& path);

    // A length in whole seconds as words: "1 second", "10 seconds",
    // "2 minutes and 5 seconds".
    static QString lengthWords(int seconds);
};
