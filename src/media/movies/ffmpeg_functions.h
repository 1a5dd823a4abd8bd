/*
 * Declares one list of FFmpeg function names and uses it to build a struct of typed pointers,
 * which the macros at the end put in place of the plain names. A call written in the usual way
 * therefore becomes a lookup in the table returned by functions(), then a call through the
 * pointer. The order matters: FFmpeg's headers come first, the struct next, and the macros last,
 * since both earlier parts need the real names.
 */
#pragma once

// FFmpeg, opened the first time a movie is written or read rather than when
// the process starts: its libraries and the hundred it brings with it are
// most of a launch's loading time, and the first window needs none of them.
//
// Include this instead of FFmpeg's own headers (it includes every one the
// code uses). After it, a call such as avcodec_open2(...) goes through a
// table filled from the libraries on first use; when they cannot be opened,
// each call fails in FFmpeg's own way (AVERROR(ENOSYS), a null object).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/rational.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// A function is added here and again among the macros below, because a macro cannot expand into a
// #define. A name missing from this list but defined below fails to compile, as the struct has no
// such member. A name listed here but not defined below compiles, yet its calls bypass the table
// and refer to the library directly. Inline helpers of the headers, such as av_q2d, need no entry.
#define ORLUNE_FFMPEG_FUNCTIONS(X) \
    X(av_audio_fifo_alloc) \
    X(av_audio_fifo_free) \
    X(av_audio_fifo_read) \
    X(av_audio_fifo_size) \
    X(av_audio_fifo_write) \
    X(av_buffer_create) \
    X(av_channel_layout_copy) \
    X(av_channel_layout_default) \
    X(av_channel_layout_uninit) \
    X(av_compare_ts) \
    X(av_cpu_count) \
    X(av_d2q) \
    X(av_dict_free) \
    X(av_dict_set) \
    X(av_display_rotation_get) \
    X(av_frame_alloc) \
    X(av_frame_clone) \
    X(av_frame_free) \
    X(av_frame_get_buffer) \
    X(av_frame_make_writable) \
    X(av_frame_unref) \
    X(av_image_copy) \
    X(av_opt_set) \
    X(av_opt_set_int) \
    X(av_rescale) \
    X(av_rescale_q) \
    X(av_strerror) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_new_packet) \
    X(av_packet_copy_props) \
    X(av_packet_move_ref) \
    X(av_packet_rescale_ts) \
    X(av_packet_unref) \
    X(avcodec_alloc_context3) \
    X(avcodec_find_decoder) \
    X(avcodec_find_encoder) \
    X(avcodec_find_encoder_by_name) \
    X(avcodec_flush_buffers) \
    X(avcodec_free_context) \
    X(avcodec_open2) \
    X(avcodec_parameters_alloc) \
    X(avcodec_parameters_copy) \
    X(avcodec_parameters_free) \
    X(avcodec_parameters_from_context) \
    X(avcodec_parameters_to_context) \
    X(avcodec_receive_frame) \
    X(avcodec_receive_packet) \
    X(avcodec_send_frame) \
    X(avcodec_send_packet) \
    X(av_find_best_stream) \
    X(av_guess_format) \
    X(av_interleaved_write_frame) \
    X(av_read_frame) \
    X(av_seek_frame) \
    X(av_stream_get_side_data) \
    X(av_stream_new_side_data) \
    X(av_write_trailer) \
    X(avformat_alloc_output_context2) \
    X(avformat_close_input) \
    X(avformat_find_stream_info) \
    X(avformat_free_context) \
    X(avformat_index_get_entries_count) \
    X(avformat_index_get_entry) \
    X(avformat_new_stream) \
    X(avformat_open_input) \
    X(avformat_write_header) \
    X(avio_closep) \
    X(avio_open) \
    X(swr_alloc_set_opts2) \
    X(swr_convert) \
    X(swr_free) \
    X(swr_get_out_samples) \
    X(swr_init) \
    X(sws_freeContext) \
    X(sws_getCachedContext) \
    X(sws_getCoefficients) \
    X(sws_getContext) \
    X(sws_scale) \
    X(sws_setColorspaceDetails)

namespace Ffmpeg {

// One pointer per function, of the function's own type.
struct Functions {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The operand of decltype is not evaluated, so taking the address here gives the pointer type
// without making the program refer to the library's symbol. For av_frame_alloc the line becomes a
// member of type AVFrame* (*)(), named av_frame_alloc.
#define ORLUNE_FFMPEG_SLOT(name) decltype(&::name) name = nullptr;
    // The warning is silenced around this expansion because naming a deprecated function, even
    // inside decltype, would raise it. Calls through the members raise none.
    ORLUNE_FFMPEG_FUNCTIONS(ORLUNE_FFMPEG_SLOT)
#undef ORLUNE_FFMPEG_SLOT
#pragma GCC diagnostic pop
};

// The table, filled on the first call (which opens the libraries); any thread.
const Functions& functions();

}  // namespace Ffmpeg

#ifndef ORLUNE_FFMPEG_TABLE_ONLY
// These macros take no parameters, so they replace the bare name and leave the argument list
// alone; variadic calls and taking the pointer work too. The name inside its own replacement is
// not expanded again. An FFmpeg header must not be included for the first time after this point,
// or its declarations would be rewritten as well.
#define av_audio_fifo_alloc ::Ffmpeg::functions().av_audio_fifo_alloc
#define av_audio_fifo_free ::Ffmpeg::functions().av_audio_fifo_free
#define av_audio_fifo_read ::Ffmpeg::functions().av_audio_fifo_read
#define av_audio_fifo_size ::Ffmpeg::functions().av_audio_fifo_size
#define av_audio_fifo_write ::Ffmpeg::functions().av_audio_fifo_write
// On a null result the memory passed in still belongs to the caller.
#define av_buffer_create ::Ffmpeg::functions().av_buffer_create
#define av_channel_layout_copy ::Ffmpeg::functions().av_channel_layout_copy
#define av_channel_layout_default ::Ffmpeg::functions().av_channel_layout_default
#define av_channel_layout_uninit ::Ffmpeg::functions().av_channel_layout_uninit
// The result is an ordering, not a status: negative means the first time is earlier. The stand-by
// answer for int functions is negative too and reads the same way.
#define av_compare_ts ::Ffmpeg::functions().av_compare_ts
#define av_cpu_count ::Ffmpeg::functions().av_cpu_count
#define av_d2q ::Ffmpeg::functions().av_d2q
#define av_dict_free ::Ffmpeg::functions().av_dict_free
#define av_dict_set ::Ffmpeg::functions().av_dict_set
#define av_display_rotation_get ::Ffmpeg::functions().av_display_rotation_get
#define av_frame_alloc ::Ffmpeg::functions().av_frame_alloc
// Makes a second AVFrame that refers to the same reference-counted data, so it outlives an unref
// of the first. Code that wants to draw into shared data calls av_frame_make_writable first.
#define av_frame_clone ::Ffmpeg::functions().av_frame_clone
#define av_frame_free ::Ffmpeg::functions().av_frame_free
#define av_frame_get_buffer ::Ffmpeg::functions().av_frame_get_buffer
#define av_frame_make_writable ::Ffmpeg::functions().av_frame_make_writable
// Drops the data but keeps the AVFrame for the next use, while av_frame_free destroys the frame
// itself and nulls the caller's pointer.
#define av_frame_unref ::Ffmpeg::functions().av_frame_unref
#define av_image_copy ::Ffmpeg::functions().av_image_copy
#define av_opt_set ::Ffmpeg::functions().av_opt_set
#define av_opt_set_int ::Ffmpeg::functions().av_opt_set_int
// Returns a 64-bit integer, so its answer without the libraries is 0, not a negative code.
#define av_rescale ::Ffmpeg::functions().av_rescale
#define av_rescale_q ::Ffmpeg::functions().av_rescale_q
// Ffmpeg::errorText ignores the result and reads a buffer it zeroed beforehand, so a call that
// writes nothing gives an empty message.
#define av_strerror ::Ffmpeg::functions().av_strerror
#define av_packet_alloc ::Ffmpeg::functions().av_packet_alloc
#define av_packet_free ::Ffmpeg::functions().av_packet_free
#define av_new_packet ::Ffmpeg::functions().av_new_packet
#define av_packet_copy_props ::Ffmpeg::functions().av_packet_copy_props
// Leaves the source packet blank, so only the destination has to be unreferenced afterwards.
#define av_packet_move_ref ::Ffmpeg::functions().av_packet_move_ref
#define av_packet_rescale_ts ::Ffmpeg::functions().av_packet_rescale_ts
#define av_packet_unref ::Ffmpeg::functions().av_packet_unref
#define avcodec_alloc_context3 ::Ffmpeg::functions().avcodec_alloc_context3
#define avcodec_find_decoder ::Ffmpeg::functions().avcodec_find_decoder
#define avcodec_find_encoder ::Ffmpeg::functions().avcodec_find_encoder
#define avcodec_find_encoder_by_name ::Ffmpeg::functions().avcodec_find_encoder_by_name
#define avcodec_flush_buffers ::Ffmpeg::functions().avcodec_flush_buffers
#define avcodec_free_context ::Ffmpeg::functions().avcodec_free_context
#define avcodec_open2 ::Ffmpeg::functions().avcodec_open2
#define avcodec_parameters_alloc ::Ffmpeg::functions().avcodec_parameters_alloc
#define avcodec_parameters_copy ::Ffmpeg::functions().avcodec_parameters_copy
#define avcodec_parameters_free ::Ffmpeg::functions().avcodec_parameters_free
#define avcodec_parameters_from_context ::Ffmpeg::functions().avcodec_parameters_from_context
#define avcodec_parameters_to_context ::Ffmpeg::functions().avcodec_parameters_to_context
// A negative result is part of normal use: it can mean that more input is wanted or that the
// stream has ended.
#define avcodec_receive_frame ::Ffmpeg::functions().avcodec_receive_frame
#define avcodec_receive_packet ::Ffmpeg::functions().avcodec_receive_packet
#define avcodec_send_frame ::Ffmpeg::functions().avcodec_send_frame
#define avcodec_send_packet ::Ffmpeg::functions().avcodec_send_packet
#define av_find_best_stream ::Ffmpeg::functions().av_find_best_stream
#define av_guess_format ::Ffmpeg::functions().av_guess_format
// Takes over the packet's reference and leaves the packet blank, so the caller must not use its
// data afterwards.
#define av_interleaved_write_frame ::Ffmpeg::functions().av_interleaved_write_frame
#define av_read_frame ::Ffmpeg::functions().av_read_frame
#define av_seek_frame ::Ffmpeg::functions().av_seek_frame
// The pointer belongs to the stream and must not be freed; null means there is no such side data.
#define av_stream_get_side_data ::Ffmpeg::functions().av_stream_get_side_data
#define av_stream_new_side_data ::Ffmpeg::functions().av_stream_new_side_data
#define av_write_trailer ::Ffmpeg::functions().av_write_trailer
#define avformat_alloc_output_context2 ::Ffmpeg::functions().avformat_alloc_output_context2
// For contexts opened with avformat_open_input; it closes the file as well. Output contexts go
// through avio_closep and then avformat_free_context, in that order, as OutputContextDeleter does.
#define avformat_close_input ::Ffmpeg::functions().avformat_close_input
#define avformat_find_stream_info ::Ffmpeg::functions().avformat_find_stream_info
#define avformat_free_context ::Ffmpeg::functions().avformat_free_context
#define avformat_index_get_entries_count ::Ffmpeg::functions().avformat_index_get_entries_count
#define avformat_index_get_entry ::Ffmpeg::functions().avformat_index_get_entry
#define avformat_new_stream ::Ffmpeg::functions().avformat_new_stream
#define avformat_open_input ::Ffmpeg::functions().avformat_open_input
#define avformat_write_header ::Ffmpeg::functions().avformat_write_header
#define avio_closep ::Ffmpeg::functions().avio_closep
#define avio_open ::Ffmpeg::functions().avio_open
// Only allocates and configures the resampler: swr_init has to succeed before swr_convert.
#define swr_alloc_set_opts2 ::Ffmpeg::functions().swr_alloc_set_opts2
#define swr_convert ::Ffmpeg::functions().swr_convert
#define swr_free ::Ffmpeg::functions().swr_free
#define swr_get_out_samples ::Ffmpeg::functions().swr_get_out_samples
#define swr_init ::Ffmpeg::functions().swr_init
// Takes the context itself, unlike swr_free, which takes the address of the pointer and nulls it.
#define sws_freeContext ::Ffmpeg::functions().sws_freeContext
// May free the context it is given and return another, so an owning pointer has to release its
// context before the call and adopt the result.
#define sws_getCachedContext ::Ffmpeg::functions().sws_getCachedContext
#define sws_getCoefficients ::Ffmpeg::functions().sws_getCoefficients
#define sws_getContext ::Ffmpeg::functions().sws_getContext
#define sws_scale ::Ffmpeg::functions().sws_scale
#define sws_setColorspaceDetails ::Ffmpeg::functions().sws_setColorspaceDetails
#endif
