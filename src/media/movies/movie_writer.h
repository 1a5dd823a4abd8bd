#pragma once

#include "media/memory/planar_picture.h"
#include "media/movies/copied_stream.h"
#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_container.h"
#include "media/movies/movie_error.h"
#include "media/sound/audio_buffer.h"
#include "media/sound/audio_track_encoder.h"

#include <opencv2/core/mat.hpp>

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

// What a movie file is written with.
struct MovieWriterSettings {
    QString path;                       // the file to create
    MovieContainer container = MovieContainer::mov;
    int width = 0;                      // even
    int height = 0;                     // even
    std::int64_t bitRate = 2'000'000;   // average, bits per second
    AVRational timeBase{1, 30};         // of the picture times passed to appendVideo
    double frameRate = 30;              // nominal; also how long the last picture shows
    QString preset = QStringLiteral("superfast");  // libx264 speed preset
    // What the encoder is tuned for. live: pictures as they are captured,
    // none held back (see the class comment), a key picture each second,
    // the threading below. exportCopy: a copy of a finished movie, where no
    // picture is waited for: the preset's look-ahead, whole pictures on the
    // threads and key pictures where the encoder puts them, for a small file
    // at the quality; no B-pictures (see openVideo). A copy is not
    // fragmented.
    enum class Tuning { live, exportCopy };
    Tuning tuning = Tuning::live;
    // How the encoder spreads over its threads: the slices of one picture
    // (the least memory, since one picture at a time is in the encoder) or
    // whole pictures side by side (more pictures a second for the processor
    // time, and the memory of one more picture per thread).
    enum class Threading { slices, pictures };
    Threading threading = Threading::slices;
    int threads = 0;                    // encoder threads; 0: 1.5 per processor, at most kMaxEncoderThreads
    // The rate control counts each picture as one frame interval, so no
    // picture waits in the encoder for the next to say how long it showed:
    // pictures that come a second apart (a still screen) reach the file at
    // once, for some picture quality on them (the bit rate is spread as if
    // at the full frame rate).
    bool picturesRatedAsFrames = false;
    // libx264's constant quality (crf, lower is better) instead of the
    // average bit rate, for copies where the size may follow the picture.
    std::optional<int> constantQuality;
    // How a player turns the stored pictures to show them (FFmpeg's display
    // matrix, 3 × 3 in 16.16 and 2.30 fixed point), kept on the video track.
    std::optional<std::array<std::int32_t, 9>> displayMatrix;
    bool withAudio = false;             // add an AAC track (left out when it cannot be made)
    int audioChannels = AudioTrackEncoder::kChannels;  // of the AAC track: 1 or 2
    int audioBitRate = AudioTrackEncoder::kBitRate;    // of the AAC track, bits per second

    // Where the picture track comes from: pictures encoded from appendVideo
    // (the default; width, height and the encoder settings above apply),
    // packets of another movie's stream copied unchanged (copiedPicture,
    // through appendCopiedPicture), or nowhere: a movie of sound only.
    enum class Picture { encoded, copied, none };
    Picture picture = Picture::encoded;
    CopiedStream copiedPicture;
    // AAC tracks besides the captured one, each at its own rate and channel
    // count, in this order after it; sound goes in through
    // appendAudio(track, ...) and is encoded as it comes (not held for the
    // pictures, nor cut or padded to them).
    struct AudioTrack {
        AudioTrackEncoder::Format format;
        std::int64_t startSample = 0;  // where the track starts, in its own samples from the movie's start
    };
    std::vector<AudioTrack> audioTracks;
    // Other movies' streams copied unchanged after all the others (say the
    // further sound tracks of a source), through appendCopied.
    std::vector<CopiedStream> copiedStreams;
    // Fragmented (the default for recordings, so a crash keeps what was
    // written) or one ordinary movie with its index at the end.
    bool fragmented = true;
};

// Writes one H.264 High movie (libx264, 4:2:0) from BGRA pictures, with an
// optional AAC track. The encoder is set up for live pictures (unless the
// settings ask for an export copy): no B-pictures
// and no look-ahead, so it holds no picture back. Each held picture would
// cost the memory of a full-size picture and its encoder planes (at 1080p a
// few hundred megabytes in all with the presets' defaults), and delay it. The file appears when the writer is created; a
// writer that goes without finishing deletes it unless it holds a complete
// fragment, which is left for recovery. Used on one thread only.
//
// The movie is fragmented, one fragment per second of movie time (a key
// picture each second starts one, and everything before it is written out
// then): what was written before a crash stays a playable movie up to its
// last complete fragment, at most a second behind the pictures. The muxer
// holds at most a second of packets while it waits for the other track, so a sound track that gets no
// sound costs no memory.
//
// An edit of a movie writes with the same writer: its picture copied as
// stored, or none; sound tracks at the source's own rates and channel
// counts; other streams of the source copied unchanged; and, when nothing is
// live, one ordinary movie instead of fragments.
class MovieWriter {
public:
    // Encoder threads at most when the settings leave the count open: past
    // it, each thread costs memory (whole pictures) or picture quality
    // (slices) for little speed.
    static constexpr int kMaxEncoderThreads = 4;

    static std::expected<std::unique_ptr<MovieWriter>, MovieError> create(const MovieWriterSettings& settings);
    ~MovieWriter();

    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    int width() const { return settings_.width; }
    int height() const { return settings_.height; }
    bool hasAudio() const { return audio_ != nullptr; }
    int audioTrackCount() const { return int(audioTracks_.size()); }

    // Appends one BGRA picture (CV_8UC4) at `pts` in the settings' time base;
    // times must rise. A picture of another size is fitted to the movie's.
    std::expected<void, MovieError> appendVideo(const cv::Mat& bgra, std::int64_t pts);

    // The same for a picture already in 4:2:0, BT.709 limited range (the
    // movie's own format): `luma` is CV_8UC1, `u` and `v` half its size,
    // rounded up. Skips the colour conversion, so a source that converts on
    // its own threads keeps it off the encoder's. Planes of the movie's size
    // that hold their own memory go to the encoder without a copy in between
    // (it copies them into its own picture before this returns and keeps
    // no reference); the planes are only read.
    std::expected<void, MovieError> appendVideo(const cv::Mat& luma, const cv::Mat& u, const cv::Mat& v,
                                                std::int64_t pts);

    // Appends sound whose first sample belongs at `startSample` (48 kHz
    // samples from the movie's start). Does nothing without an audio track.
    // Sound is held until the pictures have reached it (a few seconds at
    // most), and the movie's sound ends with its last picture.
    // Failures of the file itself come back from appendVideo and finish.
    std::expected<void, MovieError> appendAudio(const AudioBuffer& buffer, std::int64_t startSample);

    // Appends sound to settings.audioTracks[track] (resampled to its format
    // when the buffer's differs), whose first sample belongs at `startSample`
    // of that track's samples from the movie's start. Encoded right away.
    std::expected<void, MovieError> appendAudio(int track, const AudioBuffer& buffer, std::int64_t startSample);

    // Appends a packet of the copied picture stream, or of
    // settings.copiedStreams[stream], unchanged; its times are in the source
    // stream's time base and must rise as they did there. The packet's data
    // is taken (the packet is left blank).
    std::expected<void, MovieError> appendCopiedPicture(AVPacket& packet);
    std::expected<void, MovieError> appendCopied(int stream, AVPacket& packet);

    // Drains the encoders and completes the file. On failure the file is
    // deleted when the writer goes, unless part of it plays or it was
    // abandoned. An ordinary movie's last picture shows until `lastPictureEnds`
    // (in the settings' time base, after the last picture's time) when
    // given, else for one frame interval: a copy of a still screen, whose
    // pictures come far apart, lasts to the end of its range.
    std::expected<void, MovieError> finish(std::optional<std::int64_t> lastPictureEnds = std::nullopt);

    // Gives the movie up where it stands (a write failed: the disk is full)
    // and closes its file as written so far, for MovieSalvage to keep its
    // complete fragments. Nothing more is written, and the file stays when
    // the writer goes.
    void abandon();

private:
    explicit MovieWriter(MovieWriterSettings settings);

    std::expected<void, MovieError> openVideo();
    // Opens the encoder set up by openVideo and adds its track.
    std::expected<void, MovieError> openVideoStream(const AVCodec& encoder, AVRational rate);
    // picture_ with its own buffer, ready to be filled.
    std::expected<void, MovieError> writablePicture();
    // Encodes picture_, filled, at `pts`.
    std::expected<void, MovieError> encodePicture(std::int64_t pts);
    // Encodes planes of the movie's size without copying them first.
    std::expected<void, MovieError> encodeShared(const cv::Mat& luma, const cv::Mat& u, const cv::Mat& v,
                                                 std::int64_t pts);
    std::expected<void, MovieError> encode(AVFrame& picture);
    std::expected<void, MovieError> openAudio();
    std::expected<void, MovieError> openAudioTrack(const MovieWriterSettings::AudioTrack& track);
    std::expected<AVStream*, MovieError> openCopied(const CopiedStream& source);
    std::expected<void, MovieError> writeCopied(AVPacket& packet, AVRational timeBase, AVStream& stream);
    std::expected<void, MovieError> usable() const;
    std::expected<void, MovieError> drainVideo();
    // Hands every packet waiting to be interleaved to the file, so that a
    // key picture just written completes the fragment before it.
    std::expected<void, MovieError> cutFragment();
    std::expected<void, MovieError> checkFile() const;
    // Where the pictures appended so far end, in 48 kHz samples.
    std::int64_t picturesEnd() const;
    // Encodes the held sound that starts before `until`; with `cut`, without
    // the part past it.
    std::expected<void, MovieError> encodeHeldSound(std::int64_t until, bool cut);
    std::expected<void, MovieError> keepSoundAlong();
    std::expected<void, MovieError> appendSilence(std::int64_t until, const AudioTrackEncoder::PacketSink& sink);
    std::expected<void, MovieError> writePacket(AVPacket& packet, const AVCodecContext& codec, AVStream& stream);

    MovieWriterSettings settings_;
    Ffmpeg::OutputContextPtr output_;
    Ffmpeg::CodecContextPtr video_;
    AVStream* videoStream_ = nullptr;  // owned by output_
    AVStream* audioStream_ = nullptr;  // owned by output_
    std::unique_ptr<AudioTrackEncoder> audio_;
    struct EncodedTrack {
        std::unique_ptr<AudioTrackEncoder> encoder;
        AVStream* stream = nullptr;  // owned by output_
    };
    std::vector<EncodedTrack> audioTracks_;
    std::vector<AVStream*> copiedStreams_;  // owned by output_, in the settings' order
    struct HeldSound {
        AudioBuffer buffer;
        std::int64_t startSample = 0;
    };
    std::deque<HeldSound> heldSound_;
    std::int64_t heldSoundFrames_ = 0;  // at their own rates
    Ffmpeg::FramePtr picture_;
    Ffmpeg::PacketPtr packet_;
    // An ordinary movie's newest picture packet, written when the next one
    // comes or at the finish, once it is known how long it shows.
    Ffmpeg::PacketPtr heldPicture_;
    PlanarConverter converter_;
    Ffmpeg::SwsContextPtr planarScaler_;  // 4:2:0 pictures of another size
    std::int64_t pictureDuration_ = 1;  // in the video encoder's time base
    std::int64_t lastPts_ = AV_NOPTS_VALUE;
    std::int64_t lastKeyPts_ = AV_NOPTS_VALUE;  // of the last key picture asked for
    bool fileCreated_ = false;
    bool finished_ = false;
    bool abandoned_ = false;
};
