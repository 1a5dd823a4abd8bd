/*
 * Names the libheif functions in use once, in a list macro that is expanded here to declare a
 * table of pointers and in heif_functions.cpp to fill it. Redirecting macros then turn the plain
 * libheif names into lookups in that table, so callers keep writing ordinary libheif calls. The
 * order matters: libheif's header and the table come first, while the names still mean the real
 * functions, and the redirects come last. The source file that fills the table defines
 * ORLUNE_HEIF_TABLE_ONLY before including this, because it needs the bare names as members.
 */
#pragma once

// libheif, opened the first time a HEIF file is written or read rather than
// when the process starts: it brings its HEVC and AV1 codecs with it, and the
// first window needs none of them.
//
// Include this instead of <libheif/heif.h>. After it, a call such as
// heif_context_alloc() goes through a table filled from the library on first
// use; when it cannot be opened, each call fails in libheif's own way (a
// heif_error, a null object).

#include <libheif/heif.h>

// X is a macro that is applied to each name in turn. Another libheif function needs both an entry
// here and a redirect of the same name at the end. With the redirect alone, a call names a member
// that does not exist and fails to compile; with the entry alone, a call goes straight to
// libheif's own symbol and needs the library when linking.
#define ORLUNE_HEIF_FUNCTIONS(X) \
    X(heif_check_filetype) \
    X(heif_context_alloc) \
    X(heif_context_encode_image) \
    X(heif_context_encode_thumbnail) \
    X(heif_context_free) \
    X(heif_context_get_encoder_for_format) \
    X(heif_context_get_number_of_top_level_images) \
    X(heif_context_get_primary_image_handle) \
    X(heif_context_read_from_file) \
    X(heif_context_write) \
    X(heif_decode_image) \
    X(heif_encoder_release) \
    X(heif_encoder_set_lossy_quality) \
    X(heif_encoder_set_parameter_string) \
    X(heif_encoding_options_alloc) \
    X(heif_encoding_options_free) \
    X(heif_image_add_plane) \
    X(heif_image_create) \
    X(heif_image_get_bits_per_pixel_range) \
    X(heif_image_get_chroma_format) \
    X(heif_image_get_colorspace) \
    X(heif_image_get_nclx_color_profile) \
    X(heif_image_get_height) \
    X(heif_image_get_plane) \
    X(heif_image_get_plane_readonly) \
    X(heif_image_get_width) \
    X(heif_image_handle_get_chroma_bits_per_pixel) \
    X(heif_image_handle_get_color_profile_type) \
    X(heif_image_handle_get_height) \
    X(heif_image_handle_get_list_of_thumbnail_IDs) \
    X(heif_image_handle_get_luma_bits_per_pixel) \
    X(heif_image_handle_get_nclx_color_profile) \
    X(heif_image_handle_get_number_of_metadata_blocks) \
    X(heif_image_handle_get_thumbnail) \
    X(heif_image_handle_get_width) \
    X(heif_image_handle_has_alpha_channel) \
    X(heif_image_handle_has_depth_image) \
    X(heif_image_handle_release) \
    X(heif_image_release) \
    X(heif_image_set_nclx_color_profile) \
    X(heif_nclx_color_profile_alloc) \
    X(heif_nclx_color_profile_free) \
    X(heif_nclx_color_profile_set_color_primaries) \
    X(heif_nclx_color_profile_set_matrix_coefficients) \
    X(heif_nclx_color_profile_set_transfer_characteristics) \
    X(heif_read_main_brand)

namespace Heif {

// One pointer per function, of the function's own type.
struct Functions {
// For heif_image_release this declares `decltype(&::heif_image_release) heif_image_release =
// nullptr;`. The leading :: picks libheif's global function rather than the member being declared.
// decltype does not evaluate its operand, so the table takes the exact signature without leaving
// the linker a reference to the library.
#define ORLUNE_HEIF_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_HEIF_FUNCTIONS(ORLUNE_HEIF_SLOT)
#undef ORLUNE_HEIF_SLOT
};

// The table, filled on the first call (which opens the library); any thread.
const Functions& functions();

}  // namespace Heif

#ifndef ORLUNE_HEIF_TABLE_ONLY
// These macros take no parameters, so they replace the name wherever it stands, in a call or where
// the function is only named. The name inside its own expansion is not expanded again and so
// reaches the table's member. Macros ignore scope: a variable or member elsewhere that has one of
// these names would be rewritten too.
#define heif_check_filetype ::Heif::functions().heif_check_filetype
// Gives null when the library could not be opened; HeifEncoder and HeifReader test for that first
// and stop with contextUnavailable.
#define heif_context_alloc ::Heif::functions().heif_context_alloc
#define heif_context_encode_image ::Heif::functions().heif_context_encode_image
#define heif_context_encode_thumbnail ::Heif::functions().heif_context_encode_thumbnail
// The deleters in heif_handles.h go through these redirects as well, so an object is freed by the
// same opened library that made it.
#define heif_context_free ::Heif::functions().heif_context_free
#define heif_context_get_encoder_for_format ::Heif::functions().heif_context_get_encoder_for_format
#define heif_context_get_number_of_top_level_images ::Heif::functions().heif_context_get_number_of_top_level_images
#define heif_context_get_primary_image_handle ::Heif::functions().heif_context_get_primary_image_handle
#define heif_context_read_from_file ::Heif::functions().heif_context_read_from_file
#define heif_context_write ::Heif::functions().heif_context_write
#define heif_decode_image ::Heif::functions().heif_decode_image
#define heif_encoder_release ::Heif::functions().heif_encoder_release
#define heif_encoder_set_lossy_quality ::Heif::functions().heif_encoder_set_lossy_quality
#define heif_encoder_set_parameter_string ::Heif::functions().heif_encoder_set_parameter_string
#define heif_encoding_options_alloc ::Heif::functions().heif_encoding_options_alloc
#define heif_encoding_options_free ::Heif::functions().heif_encoding_options_free
#define heif_image_add_plane ::Heif::functions().heif_image_add_plane
#define heif_image_create ::Heif::functions().heif_image_create
#define heif_image_get_bits_per_pixel_range ::Heif::functions().heif_image_get_bits_per_pixel_range
#define heif_image_get_chroma_format ::Heif::functions().heif_image_get_chroma_format
#define heif_image_get_colorspace ::Heif::functions().heif_image_get_colorspace
#define heif_image_get_nclx_color_profile ::Heif::functions().heif_image_get_nclx_color_profile
#define heif_image_get_height ::Heif::functions().heif_image_get_height
#define heif_image_get_plane ::Heif::functions().heif_image_get_plane
#define heif_image_get_plane_readonly ::Heif::functions().heif_image_get_plane_readonly
#define heif_image_get_width ::Heif::functions().heif_image_get_width
#define heif_image_handle_get_chroma_bits_per_pixel ::Heif::functions().heif_image_handle_get_chroma_bits_per_pixel
#define heif_image_handle_get_color_profile_type ::Heif::functions().heif_image_handle_get_color_profile_type
#define heif_image_handle_get_height ::Heif::functions().heif_image_handle_get_height
#define heif_image_handle_get_list_of_thumbnail_IDs ::Heif::functions().heif_image_handle_get_list_of_thumbnail_IDs
#define heif_image_handle_get_luma_bits_per_pixel ::Heif::functions().heif_image_handle_get_luma_bits_per_pixel
#define heif_image_handle_get_nclx_color_profile ::Heif::functions().heif_image_handle_get_nclx_color_profile
#define heif_image_handle_get_number_of_metadata_blocks ::Heif::functions().heif_image_handle_get_number_of_metadata_blocks
#define heif_image_handle_get_thumbnail ::Heif::functions().heif_image_handle_get_thumbnail
#define heif_image_handle_get_width ::Heif::functions().heif_image_handle_get_width
#define heif_image_handle_has_alpha_channel ::Heif::functions().heif_image_handle_has_alpha_channel
#define heif_image_handle_has_depth_image ::Heif::functions().heif_image_handle_has_depth_image
#define heif_image_handle_release ::Heif::functions().heif_image_handle_release
#define heif_image_release ::Heif::functions().heif_image_release
#define heif_image_set_nclx_color_profile ::Heif::functions().heif_image_set_nclx_color_profile
#define heif_nclx_color_profile_alloc ::Heif::functions().heif_nclx_color_profile_alloc
#define heif_nclx_color_profile_free ::Heif::functions().heif_nclx_color_profile_free
#define heif_nclx_color_profile_set_color_primaries ::Heif::functions().heif_nclx_color_profile_set_color_primaries
#define heif_nclx_color_profile_set_matrix_coefficients ::Heif::functions().heif_nclx_color_profile_set_matrix_coefficients
#define heif_nclx_color_profile_set_transfer_characteristics ::Heif::functions().heif_nclx_color_profile_set_transfer_characteristics
#define heif_read_main_brand ::Heif::functions().heif_read_main_brand
#endif
