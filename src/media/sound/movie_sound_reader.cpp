/*
 * Reads a movie's first sound track, either copying its packets unchanged or decoding them to
 * samples, and can pass the picture and other sound tracks along as it goes. open sorts the
 * streams once, and the later methods use the indexes it stored. copySoundInto and next share one
 * input, one packet and one read position, so each continues where the last read stopped.
 * startDecoding has to succeed before next, which pulls packets until there is something to
 * return.
 */
#include "media/sound/movie_sound_reader.h"

#include "media/movies/movie_input.h"
#include "media/movies/movie_writer.h"

#include <algorithm>

MovieSoundReader::MovieSoundReader(MovieSoundReader&&) noexcept = default;
MovieSoundReader& MovieSoundReader::operator=(MovieSoundReader&&) noexcept = default;
MovieSoundReader::~MovieSoundReader() = default;

bool MovieSoundReader::hasSound(const QString& path) {
    const auto input = openMovieInput(path, MovieInputDepth::header);
    // A file that cannot be opened counts as one without sound; open is what reports the reason.
    if (!input) return false;
    for (unsigned index = 0; index < (*input)->nb_streams; ++index)
        if ((*input)->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return true;
    return false;
}

std::expected<MovieSoundReader, MovieError> MovieSoundReader::open(const QString& path) {
    MovieSoundReader reader;
    auto input = openMovieInput(path);
    if (!input) return std::unexpected(input.error());
    reader.input_ = std::move(*input);
    const AVFormatContext* raw = reader.input_.get();
    for (unsigned index = 0; index < raw->nb_streams; ++index) {
        const AVStream& stream = *raw->streams[index];
        const AVMediaType type = stream.codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO) {
            // The first sound stream in file order is the one read. The others keep their order,
            // which later numbers their packets.
            if (reader.sound_ < 0) reader.sound_ = int(index);
            else reader.otherSounds_.push_back(int(index));
        } else if (type == AVMEDIA_TYPE_VIDEO && reader.picture_ < 0 &&
                   !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            reader.picture_ = int(index);
        }
    }
    // Past this check sound_ is a valid index, so the other methods use it without testing.
    if (reader.sound_ < 0) return std::unexpected(MovieError(MovieError::Kind::noAudioTrack));
    reader.packet_.reset(av_packet_alloc());
    if (!reader.packet_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    return reader;
}

int MovieSoundReader::declaredRate() const { return input_->streams[sound_]->codecpar->sample_rate; }

int MovieSoundReader::declaredChannels() const { return input_->streams[sound_]->codecpar->ch_layout.nb_channels; }

bool MovieSoundReader::soundIsAac() const { return input_->streams[sound_]->codecpar->codec_id == AV_CODEC_ID_AAC; }

std::int64_t MovieSoundReader::startSample(int rate) const {
    const AVStream& stream = *input_->streams[sound_];
    // A track that states no start begins at 0, as does one that starts before zero. A start of
    // 2000 in a 1/1000 time base is sample 96000 at 48 kHz.
    if (stream.start_time == AV_NOPTS_VALUE) return 0;
    return std::max<std::int64_t>(0, av_rescale_q(stream.start_time, stream.time_base, AVRational{1, rate}));
}

std::expected<CopiedStream, MovieError> MovieSoundReader::copiedSound() const {
    return CopiedStream::from(*input_->streams[sound_]);
}

std::expected<CopiedStream, MovieError> MovieSoundReader::copiedPicture() const {
    // No picture is not an error: the caller gets an empty CopiedStream.
    if (picture_ < 0) return CopiedStream();
    return CopiedStream::from(*input_->streams[picture_]);
}

std::expected<std::vector<CopiedStream>, MovieError> MovieSoundReader::copiedOtherSounds() const {
    std::vector<CopiedStream> copies;
    // The copies are in the order of otherSounds_, the same positions that next gives to passed
    // packets.
    for (const int index : otherSounds_) {
        auto copied = CopiedStream::from(*input_->streams[index]);
        if (!copied) return std::unexpected(copied.error());
        copies.push_back(std::move(*copied));
    }
    return copies;
}

std::expected<void, MovieError> MovieSoundReader::copySoundInto(MovieWriter& writer, int stream) {
    for (;;) {
        // av_read_frame does not release what the packet held before, so each round starts by
        // doing that, also after a skipped stream.
        av_packet_unref(packet_.get());
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF) return {};
        if (read < 0) return std::unexpected(MovieError::readFailed(read));
        if (packet_->stream_index != sound_) continue;
        if (auto written = writer.appendCopied(stream, *packet_); !written) return written;
    }
}

// Changes nothing if the decoder fails to open, and does not rewind the input. Without
// `passOthers`, next returns decoded sound only, and packets of other streams are dropped.
std::expected<void, MovieError> MovieSoundReader::startDecoding(const AudioStreamDecoder::Options& options,
                                                                bool passOthers) {
    auto opened = AudioStreamDecoder::open(*input_->streams[sound_], options);
    if (!opened) return std::unexpected(opened.error());
    decoder_.emplace(std::move(*opened));
    passOthers_ = passOthers;
    return {};
}

std::expected<std::optional<MovieSoundReader::Item>, MovieError> MovieSoundReader::next() {
    for (;;) {
        // The decoder is emptied before another packet is read. If a packet gives two frames, two
        // calls return them, and the third finds none, clears the flag and reads on.
        if (receiving_) {
            auto received = decoder_->receive();
            if (!received) return std::unexpected(received.error());
            if (*received) return Item(std::move(**received));
            receiving_ = false;
        }
        // Tested after the decoder is emptied, so sound that comes out late is returned before the
        // end is reported. Later calls keep returning none.
        if (ended_) return std::nullopt;
        av_packet_unref(packet_.get());
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF) {
            ended_ = true;
            if (auto sent = decoder_->send(nullptr); !sent) return std::unexpected(sent.error());
            // Sends the loop back to receive, since the null packet releases the decoder's last
            // frames and the resampler's tail.
            receiving_ = true;
            continue;
        }
        if (read < 0) return std::unexpected(MovieError::readFailed(read));
        const int index = packet_->stream_index;
        if (index == sound_) {
            if (auto sent = decoder_->send(packet_.get()); !sent) return std::unexpected(sent.error());
            receiving_ = true;
        } else if (passOthers_ && index == picture_) {
            return Item(PassedPacket(*packet_, -1));
        } else if (const auto other = std::ranges::find(otherSounds_, index); passOthers_ && other != otherSounds_.end()) {
            // The position in otherSounds_, not the file's stream index: if the sounds are streams
            // 1, 3 and 4, a packet of stream 4 gets 1.
            return Item(PassedPacket(*packet_, int(other - otherSounds_.begin())));
        }
    }
}

std::expected<void, MovieError> MovieSoundReader::PassedPacket::copyInto(MovieWriter& writer) const {
    // -1 stands for the picture. Other values go to the writer as the stream number, so its copied
    // streams have to follow the order of copiedOtherSounds.
    return otherSound_ < 0 ? writer.appendCopiedPicture(*packet_) : writer.appendCopied(otherSound_, *packet_);
}
