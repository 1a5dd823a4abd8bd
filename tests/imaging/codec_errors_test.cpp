#include "imaging/codecs/codec_error.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(CodecErrorsTest, EveryErrorHasItsOwnSentence) {
    const struct {
        CodecError error;
        const char* description;
    } table[] = {
        {CodecError::notBgra(), "The picture is not a BGRA image."},
        {CodecError::contextUnavailable(), "The HEIF context could not be made."},
        {CodecError::noThumbnail(), "The HEIF file has no thumbnail."},
        {CodecError::emptyPicture(), "The HEIF picture is empty."},
        {CodecError::encodingFailed({}), "The picture could not be encoded."},
        {CodecError::decodingFailed({}), "The picture could not be read."},
        // The library's own words, when it has some, are the sentence.
        {CodecError::encodingFailed(QStringLiteral("Unsupported encoder parameter")), "Unsupported encoder parameter"},
        {CodecError::decodingFailed(QStringLiteral("Invalid input: No 'ftyp' box")), "Invalid input: No 'ftyp' box"},
    };
    QSet<QString> seen;
    for (const auto& row : table) {
        const QString description = row.error.errorDescription();
        EXPECT_EQ(description, QString::fromUtf8(row.description));
        EXPECT_FALSE(seen.contains(description)) << row.description;
        seen.insert(description);
    }
}

}  // namespace
