#pragma once

#include <QString>

// Why a picture could not be encoded or read. The detail is the codec
// library's (or the output device's) own message; errorDescription() is the
// sentence to show.
class CodecError {
public:
    enum class Kind {
        notBgra,             // the picture given to an encoder is not 8-bit BGRA
        contextUnavailable,  // libheif could not make its context
        noThumbnail,         // the HEIF file embeds no thumbnail
        emptyPicture,        // the HEIF file decodes to no pixels
        encodingFailed,      // the encoder or the output device failed (detail)
        decodingFailed,      // the file could not be read or decoded (detail)
    };

    static CodecError notBgra() { return {Kind::notBgra, {}}; }
    static CodecError contextUnavailable() { return {Kind::contextUnavailable, {}}; }
    static CodecError noThumbnail() { return {Kind::noThumbnail, {}}; }
    static CodecError emptyPicture() { return {Kind::emptyPicture, {}}; }
    static CodecError encodingFailed(QString detail) { return {Kind::encodingFailed, std::move(detail)}; }
    static CodecError decodingFailed(QString detail) { return {Kind::decodingFailed, std::move(detail)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const CodecError&, const CodecError&) = default;

private:
    CodecError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
