#include "media/movies/movie_input.h"

#include "support/media/test_clips.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The process locale for one block; file names must reach FFmpeg the same
// way whatever it is.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : before_(std::setlocale(LC_ALL, nullptr)) {
        applied_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool applied() const { return applied_; }

private:
    std::string before_;
    bool applied_ = false;
};

class MovieInputTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder_.filePath(name); }
    QString clip(const QString& name) const {
        const QString file = path(name);
        TestClips::Plan plan;
        plan.seconds = 0.2;
        plan.audioChannels = 1;
        EXPECT_TRUE(TestClips::make(file, plan));
        return file;
    }

    QTemporaryDir folder_;
};

TEST_F(MovieInputTest, RefusesWhatIsNotAMovieWithFfmpegsReason) {
    QFile text(path(QStringLiteral("notes.mov")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    struct Case {
        const char* what;
        QString file;
        MovieInputDepth depth;
    };
    const Case cases[] = {
        {"missing file", path(QStringLiteral("absent.mov")), MovieInputDepth::streams},
        {"missing file, header only", path(QStringLiteral("absent.mov")), MovieInputDepth::header},
        {"text, not a movie", text.fileName(), MovieInputDepth::streams},
        {"text, header only", text.fileName(), MovieInputDepth::header},
        {"a folder", folder_.path(), MovieInputDepth::streams},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const auto opened = openMovieInput(item.file, item.depth);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().kind(), MovieError::Kind::failed);
        EXPECT_FALSE(opened.error().detail().isEmpty());
    }
}

TEST_F(MovieInputTest, OpensAMovieWithItsTracksAtEitherDepth) {
    const QString movie = clip(QStringLiteral("clip.mov"));
    for (const MovieInputDepth depth : {MovieInputDepth::header, MovieInputDepth::streams}) {
        const auto opened = openMovieInput(movie, depth);
        ASSERT_TRUE(opened.has_value()) << qPrintable(opened.error().errorDescription());
        EXPECT_EQ((*opened)->nb_streams, 2u);
    }
    const auto probed = openMovieInput(movie);
    ASSERT_TRUE(probed.has_value());
    EXPECT_GT((*probed)->duration, 0);
}

// A name beyond ASCII opens under a UTF-8 locale and under the plain C one
// (and Latin-1 where installed): the name goes through QFile::encodeName,
// as every other file of the application does.
TEST_F(MovieInputTest, OpensANameBeyondAsciiUnderEachLocale) {
    const QString movie = clip(QStringLiteral("Café – 写真 ÿ.mov"));
    for (const char* locale : {"C.UTF-8", "C", "en_US.ISO-8859-1", "de_DE.ISO-8859-1"}) {
        SCOPED_TRACE(locale);
        const ScopedLocale scoped(locale);
        if (!scoped.applied()) continue;  // not installed here
        const auto opened = openMovieInput(movie);
        EXPECT_TRUE(opened.has_value()) << qPrintable(opened.error().errorDescription());
    }
}

// A name whose bytes are not UTF-8 (as another system may leave on a disk)
// reaches the application only through QFile::decodeName; opening what that
// gives back opens the file itself where Qt keeps the bytes, and otherwise
// is refused as missing rather than opening anything else.
TEST_F(MovieInputTest, ANameThatIsNotUtf8OpensOrIsRefusedAsMissing) {
    const QString written = clip(QStringLiteral("source.mov"));
    const QByteArray raw = QFile::encodeName(folder_.path()) + "/clip-\xff\xfe.mov";
    ASSERT_EQ(std::rename(QFile::encodeName(written).constData(), raw.constData()), 0);
    // Qt cannot name this file to remove it, so the folder's clean-up could not.
    const std::unique_ptr<const char, int (*)(const char*)> removal(raw.constData(), &std::remove);
    const QString name = QFile::decodeName(raw);
    for (const char* locale : {"C.UTF-8", "C", "en_US.ISO-8859-1", "de_DE.ISO-8859-1"}) {
        SCOPED_TRACE(locale);
        const ScopedLocale scoped(locale);
        if (!scoped.applied()) continue;
        const auto opened = openMovieInput(name);
        if (QFile::encodeName(name) == raw) {
            EXPECT_TRUE(opened.has_value()) << qPrintable(opened.error().errorDescription());
        } else {
            ASSERT_FALSE(opened.has_value());
            EXPECT_EQ(opened.error().kind(), MovieError::Kind::failed);
        }
    }
}

}  // namespace
