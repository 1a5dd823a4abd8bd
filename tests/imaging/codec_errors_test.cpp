/*
 * Pairs each codec error with the sentence it must show. The two errors that carry a text appear
 * twice: with an empty text they fall back on a general sentence, and with the library's words
 * they pass those on unchanged.
 */
#include "imaging/codecs/codec_error.h"
#include "support/error_sentences.h"

#include <gtest/gtest.h>

namespace {

TEST(CodecErrorsTest, EveryErrorHasItsOwnSentence) {
    expectOwnSentences<CodecError>({
        {CodecError::notBgra(), "The picture is not a BGRA image."},
        {CodecError::contextUnavailable(), "The HEIF context could not be made."},
        {CodecError::noThumbnail(), "The HEIF file has no thumbnail."},
        {CodecError::emptyPicture(), "The HEIF picture is empty."},
        {CodecError::encodingFailed({}), "The picture could not be encoded."},
        {CodecError::decodingFailed({}), "The picture could not be read."},
        // The library's own words, when it has some, are the sentence.
        {CodecError::encodingFailed(QStringLiteral("Unsupported encoder parameter")), "Unsupported encoder parameter"},
        {CodecError::decodingFailed(QStringLiteral("Invalid input: No 'ftyp' box")), "Invalid input: No 'ftyp' box"},
    });
}

}  // namespace
