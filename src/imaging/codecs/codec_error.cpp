/*
 * Maps each failure kind to the sentence shown to the user: four kinds have a fixed text, while
 * encoding and decoding failures show their detail and fall back to a general sentence when it is
 * empty.
 */
#include "imaging/codecs/codec_error.h"

QString CodecError::errorDescription() const {
    switch (kind_) {
    case Kind::notBgra: return QStringLiteral("The picture is not a BGRA image.");
    case Kind::contextUnavailable: return QStringLiteral("The HEIF context could not be made.");
    case Kind::noThumbnail: return QStringLiteral("The HEIF file has no thumbnail.");
    case Kind::emptyPicture: return QStringLiteral("The HEIF picture is empty.");
    case Kind::encodingFailed:
        return detail_.isEmpty() ? QStringLiteral("The picture could not be encoded.") : detail_;
    case Kind::decodingFailed:
        return detail_.isEmpty() ? QStringLiteral("The picture could not be read.") : detail_;
    }
    return detail_;
}
