/*
 * Turns the bundled AIFF sound into a WAV file in the cache folder and answers with that file's
 * path. The work runs down one chain: makePlayableCopy finds the resource, wavFromAiff parses it
 * with readAiff, has littleEndian16 reorder the samples and puts a WAV header before them, and the
 * result is written under a fixed name. A step that fails ends the chain with an empty optional,
 * which sound() then keeps for the rest of the process.
 */
#include "camera/shutter_sound.h"

#include "platform/system/resource_locator.h"
#include "platform/files/folder_handle.h"
#include "platform/files/state_file.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstring>

Q_LOGGING_CATEGORY(lcShutterSound, "com.renholt.tamsel.coordinator")

namespace {

struct AiffSound {
    int channels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0;
    QByteArray samples;  // big-endian, as stored
};

// The 80-bit IEEE extended number AIFF stores its sample rate in.
double extendedToDouble(const uchar* bytes) {
    // The top bit of the first byte is the sign; the other 15 bits are the exponent, biased by
    // 16383.
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    const std::uint64_t mantissa = qFromBigEndian<quint64>(bytes + 2);
    if (exponent == 0 && mantissa == 0) return 0;
    // The mantissa carries its integer bit at bit 63, hence the extra 63. For 44100 Hz the
    // exponent is 16398 and the mantissa 0xAC44 shifted left by 48, so the scale is 2 to the power
    // -48 and the result is 44100.
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (bytes[0] & 0x80) ? -value : value;
}

std::optional<AiffSound> readAiff(const QByteArray& file) {
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype size = file.size();
    if (size < 12 || std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, "AIFF", 4) != 0) return std::nullopt;

    AiffSound sound;
    bool haveCommon = false;
    qint64 sampleFrames = 0;
    qsizetype at = 12;
    // Needs a whole 8-byte chunk header to go on; chunks of other kinds are stepped over.
    while (at + 8 <= size) {
        const uchar* chunk = data + at;
        const qint64 chunkSize = qFromBigEndian<quint32>(chunk + 4);
        const qsizetype body = at + 8;
        // Keeps the reads below inside the file. Comparing with the bytes left, instead of adding
        // to the position, avoids an overflow.
        if (chunkSize > size - body) return std::nullopt;
        // The 18 bytes are the channel count (2), the frame count (4), the sample size (2) and the
        // sample rate (10).
        if (std::memcmp(chunk, "COMM", 4) == 0 && chunkSize >= 18) {
            sound.channels = qFromBigEndian<qint16>(data + body);
            sampleFrames = qFromBigEndian<quint32>(data + body + 2);
            sound.bitsPerSample = qFromBigEndian<qint16>(data + body + 6);
            sound.sampleRate = extendedToDouble(data + body + 8);
            haveCommon = true;
        } else if (std::memcmp(chunk, "SSND", 4) == 0 && chunkSize >= 8) {
            const qint64 offset = qFromBigEndian<quint32>(data + body);
            if (offset > chunkSize - 8) return std::nullopt;
            // The chunk opens with two 4-byte fields, offset and block size; the sound starts
            // offset bytes after them.
            sound.samples = file.mid(body + 8 + offset, chunkSize - 8 - offset);
        }
        at = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
    }
    // Checked only after the loop, because the two chunks may come in either order.
    if (!haveCommon || sound.samples.isEmpty()) return std::nullopt;
    if (sound.channels < 1 || sound.channels > 8 || sound.sampleRate < 1000 || sound.sampleRate > 384000)
        return std::nullopt;
    if (sound.bitsPerSample != 8 && sound.bitsPerSample != 16) return std::nullopt;
    // At least 1 after the range checks above, so the divisions below cannot divide by zero.
    const qint64 frameBytes = sound.channels * (sound.bitsPerSample / 8);
    // Keeps whole frames only, and no more than the header declares. For 16-bit stereo a frame is
    // 4 bytes: 1001 stored bytes with 300 declared frames give min(1001, 1200) = 1001, cut to
    // 1000.
    sound.samples.truncate(std::min<qint64>(sound.samples.size(), sampleFrames * frameBytes) / frameBytes * frameBytes);
    if (sound.samples.isEmpty()) return std::nullopt;
    return sound;
}

// 16-bit little-endian PCM samples of the AIFF's signed big-endian ones.
QByteArray littleEndian16(const AiffSound& sound) {
    QByteArray out;
    if (sound.bitsPerSample == 16) {
        out.resize(sound.samples.size());
        for (qsizetype i = 0; i + 1 < sound.samples.size(); i += 2) {
            out[i] = sound.samples[i + 1];
            out[i + 1] = sound.samples[i];
        }
    } else {
        out.resize(sound.samples.size() * 2);
        for (qsizetype i = 0; i < sound.samples.size(); ++i) {
            // Scales a signed byte to the 16-bit range: -128 becomes -32768 and 127 becomes 32512.
            const auto value = static_cast<qint16>(static_cast<qint8>(sound.samples[i]) * 256);
            qToLittleEndian(value, out.data() + i * 2);
        }
    }
    return out;
}

void appendLE32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLE16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

std::optional<QString> makePlayableCopy() {
    QString resource = resourcePath(QStringLiteral("Sounds/shutter.aiff"));
    if (resource.isEmpty()) resource = resourcePath(QStringLiteral("shutter.aiff"));
    if (resource.isEmpty()) {
        qCInfo(lcShutterSound) << "No shutter sound in the resources";
        return std::nullopt;
    }
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto wav = ShutterSound::wavFromAiff(file.readAll());
    if (!wav) {
        qCWarning(lcShutterSound) << "The shutter sound is not a readable AIFF file:" << resource;
        return std::nullopt;
    }
    // Reached without following a link below the cache folder: a linked
    // "Sounds" is left alone and the shutter goes silent.
    const auto folder = FolderHandle::reach(XdgPaths::appCache() + QStringLiteral("/Sounds"));
    if (!folder) {
        qCWarning(lcShutterSound).noquote() << "No shutter sound:" << folder.error().errorDescription();
        return std::nullopt;
    }
    const QByteArray name("shutter.wav");
    if (!StateFile::write(*folder, name, *wav)) return std::nullopt;
    return folder->filePath(name);
}

}  // namespace

namespace ShutterSound {

const std::optional<QString>& sound() {
    // A function-local static is initialised once, also when several threads call at the same
    // time. A failed attempt is kept too and not repeated.
    static const std::optional<QString> playable = makePlayableCopy();
    return playable;
}

std::optional<QByteArray> wavFromAiff(const QByteArray& aiff) {
    const auto sound = readAiff(aiff);
    if (!sound) return std::nullopt;
    const QByteArray pcm = littleEndian16(*sound);
    // readAiff has limited the rate to 1000 to 384000, so the rounded value fits.
    const auto rate = static_cast<quint32>(std::lround(sound->sampleRate));
    const auto channels = static_cast<quint16>(sound->channels);

    QByteArray wav;
    wav.reserve(44 + pcm.size());
    wav.append("RIFF", 4);
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data chunk's header, and the samples.
    appendLE32(wav, static_cast<quint32>(36 + pcm.size()));
    wav.append("WAVEfmt ", 8);
    appendLE32(wav, 16);
    appendLE16(wav, 1);  // PCM
    appendLE16(wav, channels);
    appendLE32(wav, rate);
    // Bytes per second at two bytes a sample: 44100 Hz in stereo gives 176400.
    appendLE32(wav, rate * channels * 2);
    appendLE16(wav, static_cast<quint16>(channels * 2));
    appendLE16(wav, 16);
    wav.append("data", 4);
    // The samples are 16-bit, so this size is even and the chunk needs no padding byte.
    appendLE32(wav, static_cast<quint32>(pcm.size()));
    wav.append(pcm);
    return wav;
}

}  // namespace ShutterSound
