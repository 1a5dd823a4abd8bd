/*
 * Copies an encoded picture stream from one movie into another without decoding it, then reads
 * both files again to see that nothing changed. The test does the reading side itself: it
 * describes the source stream with CopiedStream::from, hands that to a MovieWriter in its
 * settings, appends the packets in file order and finishes the movie. readPicture reduces each
 * file to its packets, size and turn for the comparison. A second test covers pictures and
 * settings that a writer has to refuse.
 */
#include "media/movies/copied_stream.h"
#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_writer.h"

#include "support/media/test_media.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct Packet {
    QByteArray data;
    // In seconds rather than ticks, because the two files may count time in different units.
    // Packets are compared exactly, times included.
    double pts = 0;
    double dts = 0;
    bool key = false;
    friend bool operator==(const Packet&, const Packet&) = default;
};

struct Picture {
    std::vector<Packet> packets;
    std::optional<double> rotation;  // what the display matrix says, when there is one
    int width = 0;
    int height = 0;
};

// A file that cannot be read gives a Picture without packets instead of an error, so callers have
// to check the packet count.
Picture readPicture(const QString& path) {
    Picture picture;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return picture;
    const Ffmpeg::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return picture;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return picture;
    const AVStream& stream = *input->streams[index];
    picture.width = stream.codecpar->width;
    picture.height = stream.codecpar->height;
    // Without a display matrix the pointer is null and the rotation stays empty, which is not the
    // same as a matrix that turns by 0 degrees.
    if (const auto* matrix =
            reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)))
        picture.rotation = av_display_rotation_get(matrix);
    Ffmpeg::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index)
            picture.packets.push_back({QByteArray(reinterpret_cast<const char*>(packet->data), packet->size),
                                       double(packet->pts) * av_q2d(stream.time_base),
                                       double(packet->dts) * av_q2d(stream.time_base),
                                       bool(packet->flags & AV_PKT_FLAG_KEY)});
        // Needed for skipped packets too, since each read hands over a new reference. The bytes
        // kept above are a copy of their own and outlive it.
        av_packet_unref(packet.get());
    }
    return picture;
}

// A picture stream copied into a new movie keeps its packets, their times
// and how a player is told to turn it.
TEST(CopiedStream, APictureCopiedIntoANewMovieKeepsPacketsTimesAndTurn) {
    const QTemporaryDir folder;
    // One and three quarter turns go in opposite directions, so a turn copied with the wrong sign
    // would be noticed. A half turn looks the same either way.
    for (const int quarterTurns : {0, 1, 3}) {
        SCOPED_TRACE(quarterTurns);
        const QString source = folder.filePath(QStringLiteral("source-%1.mov").arg(quarterTurns));
        const QString copy = folder.filePath(QStringLiteral("copy-%1.mov").arg(quarterTurns));
        ASSERT_TRUE(TestMedia::writeMovie(source, QSize(64, 48), 6, quarterTurns));

        AVFormatContext* raw = nullptr;
        ASSERT_GE(avformat_open_input(&raw, QFile::encodeName(source).constData(), nullptr, nullptr), 0);
        const Ffmpeg::InputContextPtr input(raw);
        ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);
        const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        ASSERT_GE(index, 0);
        auto copied = CopiedStream::from(*input->streams[index]);
        ASSERT_TRUE(copied.has_value());

        MovieWriterSettings settings;
        settings.path = copy;
        settings.picture = MovieWriterSettings::Picture::copied;
        settings.copiedPicture = *copied;
        settings.fragmented = false;
        auto writer = MovieWriter::create(settings);
        ASSERT_TRUE(writer.has_value()) << qPrintable(writer.error().errorDescription());
        Ffmpeg::PacketPtr packet(av_packet_alloc());
        while (av_read_frame(input.get(), packet.get()) >= 0) {
            const bool ours = packet->stream_index == index;
            // Packets of other streams count as done. The outcome is kept in a variable so that
            // the packet can be released before the assertion may leave the test.
            const bool appended = !ours || (*writer)->appendCopiedPicture(*packet).has_value();
            av_packet_unref(packet.get());
            ASSERT_TRUE(appended);
        }
        ASSERT_TRUE((*writer)->finish().has_value());
        // Destroys the writer itself, so that it no longer holds the file when the copy is read
        // below.
        writer->reset();

        const Picture original = readPicture(source);
        const Picture result = readPicture(copy);
        // Two unreadable files would both have no packets and compare as equal; the six frames
        // written rule that out.
        ASSERT_EQ(original.packets.size(), 6u);
        EXPECT_EQ(result.packets, original.packets);
        // The stored size is the one before turning, so it stays 64 by 48 even for a quarter turn.
        EXPECT_EQ(result.width, 64);
        EXPECT_EQ(result.height, 48);
        EXPECT_EQ(result.rotation.has_value(), original.rotation.has_value());
        if (original.rotation && result.rotation) {
            EXPECT_DOUBLE_EQ(*result.rotation, *original.rotation);
        }
        // The checks above would also pass if both files had lost their matrix, so a turned movie
        // must prove that it has one.
        if (quarterTurns != 0) {
            EXPECT_TRUE(result.rotation.has_value());
        }
    }
}

// A writer that copies asks for the stream it copies, and one without a
// picture takes no pictures.
TEST(CopiedStream, AWriterRefusesPicturesItWasNotMadeFor) {
    const QTemporaryDir folder;
    MovieWriterSettings settings;
    settings.path = folder.filePath(QStringLiteral("sound.mov"));
    settings.picture = MovieWriterSettings::Picture::none;
    settings.audioTracks.push_back({{44100, 2, 128000}, 0});
    settings.fragmented = false;
    auto writer = MovieWriter::create(settings);
    ASSERT_TRUE(writer.has_value()) << qPrintable(writer.error().errorDescription());
    // The picture has a valid size and four channels, so what stands in its way is that this
    // writer was made without a picture.
    EXPECT_FALSE((*writer)->appendVideo(cv::Mat(48, 64, CV_8UC4, cv::Scalar::all(0)), 0).has_value());
    Ffmpeg::PacketPtr packet(av_packet_alloc());
    EXPECT_FALSE((*writer)->appendCopiedPicture(*packet).has_value());
    EXPECT_FALSE((*writer)->appendCopied(0, *packet).has_value());
    EXPECT_EQ((*writer)->audioTrackCount(), 1);

    settings.path = folder.filePath(QStringLiteral("copy.mov"));
    settings.picture = MovieWriterSettings::Picture::copied;
    // Clears the stream description while still asking for a copy. The writer has to be refused at
    // creation, not at the first packet.
    settings.copiedPicture = {};
    EXPECT_FALSE(MovieWriter::create(settings).has_value());
}

}  // namespace
