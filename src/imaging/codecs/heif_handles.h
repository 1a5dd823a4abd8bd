/*
 * Ties each libheif object to a unique_ptr whose deleter calls the matching libheif function, so
 * every early return in the encoder and reader releases what it holds. A unique_ptr skips its
 * deleter when it is null, so a failed allocation needs no special case.
 */
#pragma once

#include "imaging/codecs/heif_functions.h"

#include <QString>

#include <memory>

// Owners for libheif objects, each released by its own free function.
namespace Heif {

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct NclxDeleter {
    void operator()(heif_color_profile_nclx* profile) const { heif_nclx_color_profile_free(profile); }
};
struct OptionsDeleter {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};

using ContextPtr = std::unique_ptr<heif_context, ContextDeleter>;
using ImagePtr = std::unique_ptr<heif_image, ImageDeleter>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleDeleter>;
using EncoderPtr = std::unique_ptr<heif_encoder, EncoderDeleter>;
using NclxPtr = std::unique_ptr<heif_color_profile_nclx, NclxDeleter>;
using OptionsPtr = std::unique_ptr<heif_encoding_options, OptionsDeleter>;

// Copies the message into a QString, so the CodecError built from it does not depend on how long
// libheif keeps its text.
inline QString describe(const heif_error& error) { return QString::fromUtf8(error.message); }

}  // namespace Heif
