/*
 * Builds small AIFF files in memory, hands them to ShutterSound::wavFromAiff and reads the WAV
 * that comes back at the fixed offsets of a plain 44-byte header. The synthetic files pin byte
 * order, widening and the handling of damaged input. The bundled clip then goes through the same
 * conversion, and the last test looks for the desktop theme's sound files on disk.
 */
#include "camera/shutter_sound.h"
#include "platform/desktop/event_sounds.h"
#include "platform/system/resource_locator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <array>

namespace {

// A mono AIFF at 44100 Hz holding the given big-endian sample bytes.
QByteArray aiff(const QByteArray& sampleBytes, int bitsPerSample = 16, quint32 frames = 0) {
    // With one channel a frame is a single sample, so 16 bits make 2 bytes per frame and 8 bits
    // make 1.
    const int bytesPerFrame = bitsPerSample / 8;
    // Zero means "count the frames from the data": four bytes at 16 bits give 2. Passing another
    // number lets a test promise a length that the data does not have.
    if (frames == 0) frames = static_cast<quint32>(sampleBytes.size() / bytesPerFrame);
    auto be32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    // The COMM fields must follow in this order: channel count (2 bytes), frame count (4), sample
    // size (2) and rate (10), 18 bytes in all.
    QByteArray common;
    common += QByteArray::fromHex("0001") + be32(frames);
    QByteArray bits(2, '\0');
    qToBigEndian(static_cast<quint16>(bitsPerSample), bits.data());
    common += bits;
    common += QByteArray::fromHex("400EAC44000000000000");  // 44100 as an 80-bit extended number
    // SSND data starts with an offset and a block size, both zero here, so the samples begin right
    // after those 8 bytes.
    QByteArray sound = be32(0) + be32(0) + sampleBytes;
    // Each chunk size leaves out its own 8-byte header. IFF pads odd chunks to an even length,
    // which is not done here, so callers must pass an even number of sample bytes.
    QByteArray body = "AIFF" + ("COMM" + be32(common.size()) + common) + ("SSND" + be32(sound.size()) + sound);
    return "FORM" + be32(body.size()) + body;
}

quint32 le32(const QByteArray& bytes, int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }
quint16 le16(const QByteArray& bytes, int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }

TEST(ShutterSoundTest, SixteenBitSamplesBecomeLittleEndianWav) {
    const auto wav = ShutterSound::wavFromAiff(aiff(QByteArray::fromHex("0102FFFE")));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->left(4), "RIFF");
    EXPECT_EQ(wav->mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le16(*wav, 20), 1);       // PCM
    EXPECT_EQ(le16(*wav, 22), 1);       // channels
    EXPECT_EQ(le32(*wav, 24), 44100U);  // sample rate
    EXPECT_EQ(le16(*wav, 34), 16);      // bits per sample
    EXPECT_EQ(wav->mid(36, 4), "data");
    EXPECT_EQ(le32(*wav, 40), 4U);
    // The bytes swap within each sample and the samples keep their order: 01 02 becomes 02 01, and
    // FF FE becomes FE FF.
    EXPECT_EQ(wav->mid(44), QByteArray::fromHex("0201FEFF"));
    // The RIFF size leaves out the first 8 bytes of the file: 44 of header and 4 of data make 48,
    // so 40 is stored.
    EXPECT_EQ(le32(*wav, 4), static_cast<quint32>(wav->size() - 8));
}

TEST(ShutterSoundTest, EightBitSamplesAreWidened) {
    const auto wav = ShutterSound::wavFromAiff(aiff(QByteArray::fromHex("7F80"), 8));
    ASSERT_TRUE(wav);
    // The 8-bit value moves into the high byte and the low byte is zero. 7F becomes 0x7F00, stored
    // as 00 7F, and 80 becomes 0x8000, stored as 00 80, so the sign is kept.
    EXPECT_EQ(wav->mid(44), QByteArray::fromHex("007F0080"));
}

TEST(ShutterSoundTest, DamagedFilesGiveNoSound) {
    const QByteArray good = aiff(QByteArray::fromHex("01020304"));
    const std::array damaged{
        QByteArray(),
        QByteArray("RIFF....WAVE"),
        good.left(good.size() - 3),                        // a chunk running past the end
        aiff(QByteArray::fromHex("0102"), 24),             // a sample size it does not read
        aiff(QByteArray::fromHex("0102"), 16, 0xFFFFFFF),  // more frames promised than stored is cut, not read
    };
    // The bound stops one short of the end because the last entry still yields a sound and is
    // checked on its own below. New refused cases must go before it.
    for (std::size_t i = 0; i + 1 < damaged.size(); ++i)
        EXPECT_FALSE(ShutterSound::wavFromAiff(damaged[i])) << "case " << i;
    const auto clipped = ShutterSound::wavFromAiff(damaged.back());
    ASSERT_TRUE(clipped);
    // Two bytes were stored, one 16-bit frame, so the data size follows what is there and not the
    // promised frame count.
    EXPECT_EQ(le32(*clipped, 40), 2U);
}

TEST(ShutterSoundTest, TheBundledClipIsMadePlayable) {
    const QString resource = resourcePath(QStringLiteral("Sounds/shutter.aiff"));
    ASSERT_FALSE(resource.isEmpty());
    QFile file(resource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto wav = ShutterSound::wavFromAiff(file.readAll());
    ASSERT_TRUE(wav);
    // Data bytes divided by bytes per second, at 2 bytes a sample: 44100 bytes of mono at 44100 Hz
    // would last 0.5 seconds.
    const double seconds = le32(*wav, 40) / (2.0 * le16(*wav, 22) * le32(*wav, 24));
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 1.0);

    const auto& playable = ShutterSound::sound();
    ASSERT_TRUE(playable);
    EXPECT_TRUE(QFileInfo(*playable).isFile());
}

TEST(EventSoundsTest, EverySoundHasAThemeSound) {
    for (const auto sound : {EventSounds::Sound::pop, EventSounds::Sound::tink, EventSounds::Sound::glass,
                             EventSounds::Sound::shutter}) {
        // The path is absolute, so this passes only on a machine with the freedesktop sound theme
        // installed there.
        const QString file =
            QStringLiteral("/usr/share/sounds/freedesktop/stereo/") + EventSounds::themeEventId(sound) + ".oga";
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }
}

}  // namespace
