// The one rule from a stored movie format to the file a recording is written
// as, and the muxer FFmpeg writes each kind of file with.
#include "media/movies/ffmpeg_functions.h"
#include "media/movies/movie_container.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(MovieContainer, AStoredFormatNamesItsFile) {
    struct Case {
        QString format;
        MovieContainer container;
        const char* extension;
    };
    const Case cases[] = {
        {QStringLiteral("mp4"), MovieContainer::mp4, "mp4"},
        {QStringLiteral("mov"), MovieContainer::mov, "mov"},
        {QStringLiteral("MP4"), MovieContainer::mov, "mov"},  // stored values are lower case: anything else is QuickTime
        {QString(), MovieContainer::mov, "mov"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(movieContainerFor(c.format), c.container) << c.format.toStdString();
        EXPECT_EQ(toRaw(movieContainerFor(c.format)), QString::fromLatin1(c.extension)) << c.format.toStdString();
    }
    EXPECT_EQ(toRaw(MovieContainer::m4a), QStringLiteral("m4a"));
}

TEST(MovieContainer, FFmpegWritesEachKind) {
    for (const MovieContainer container : {MovieContainer::mov, MovieContainer::mp4, MovieContainer::m4a}) {
        const AVOutputFormat* muxer = av_guess_format(muxerName(container), nullptr, nullptr);
        ASSERT_NE(muxer, nullptr) << muxerName(container);
        // The muxer's own list of extensions holds the one the file gets.
        EXPECT_TRUE(QString::fromLatin1(muxer->extensions).split(u',').contains(toRaw(container)))
            << muxer->name << ": " << muxer->extensions;
    }
}

}  // namespace
