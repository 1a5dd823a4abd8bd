/*
 * Checks that still pictures are told from movies by their leading bytes. The first test feeds a
 * table of short byte strings straight to the matcher. The second writes such bytes to a temporary
 * folder and goes through the file-reading call, under names that contradict the content. The
 * samples hold little more than a signature, so nothing here needs a picture that decodes.
 */
#include "library/still_signature.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An ISO media file type box of the given major brand.
QByteArray fileTypeBox(const char* brand) {
    // Lengths are given because the literals hold zero bytes, where a plain QByteArray(const
    // char*) would stop. The literal is split after \x18 since f is a hex digit and would join the
    // escape. mif1 follows the brand in movie samples too, so the major brand has to decide.
    return QByteArray("\0\0\0\x18" "ftyp", 8) + QByteArray(brand) + QByteArray("\0\0\0\0mif1", 8);
}

struct Head {
    const char* what;
    QByteArray bytes;
    bool still;
};

TEST(StillSignatureTest, PhotosAreKnownByTheirFirstBytesAndMoviesAreNot) {
    const Head heads[] = {
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), true},
        {"PNG signature alone", QByteArray("\x89PNG\r\n\x1a\n", 8), true},
        {"JPEG", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10), true},
        {"JPEG cut after its marker", QByteArray("\xff\xd8\xff", 3), true},
        {"HEIC", fileTypeBox("heic"), true},
        {"HEIF", fileTypeBox("mif1"), true},
        {"AVIF", fileTypeBox("avif"), true},
        {"QuickTime movie", fileTypeBox("qt  "), false},
        {"MP4 movie", fileTypeBox("isom"), false},
        {"MP4 movie, mp42", fileTypeBox("mp42"), false},
        {"PNG signature damaged", QByteArray("\x89PNX\r\n\x1a\n", 8), false},
        {"PNG signature cut", QByteArray("\x89PNG", 4), false},
        {"file type box cut", fileTypeBox("heic").left(10), false},
        {"empty", QByteArray(), false},
        {"text", QByteArray("hello, world"), false},
    };
    for (const Head& head : heads) EXPECT_EQ(StillSignature::matches(head.bytes), head.still) << head.what;
}

TEST(StillSignatureTest, FilesAreJudgedByContentNotName) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file closes as the lambda returns, so its bytes are on disk before fileMatches opens it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    };
    EXPECT_TRUE(StillSignature::fileMatches(write(QStringLiteral("Orlune-1.mov"), QByteArray("\xff\xd8\xff\xdb", 4))));
    EXPECT_FALSE(StillSignature::fileMatches(write(QStringLiteral("Orlune-2.png"), fileTypeBox("qt  "))));
    EXPECT_FALSE(StillSignature::fileMatches(folder.filePath(QStringLiteral("missing.png"))));
}

}  // namespace
