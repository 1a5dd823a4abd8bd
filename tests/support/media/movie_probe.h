#pragma once

#include <QString>

#include <optional>
#include <vector>

// What libavformat reads back from a movie file.
struct MovieProbe {
    QString container;  // demuxer names, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    QString majorBrand;
    QString videoCodec;
    int videoProfile = -1;
    QString pixelFormat;  // of the first video track, e.g. "yuv420p"
    int width = 0;
    int height = 0;
    int videoPackets = 0;
    double videoSeconds = 0;  // the video track's duration
    double durationSeconds = 0;
    double audioSeconds = 0;  // the sound track's duration
    std::optional<int> audioSampleRate;
    int audioChannels = 0;
    QString audioCodec;
    int videoStreams = 0;
    int audioStreams = 0;
    double videoStart = 0;  // the tracks' first presentation times
    double audioStart = 0;
    double videoEnd = 0;    // where the last picture ends
    double audioEnd = 0;    // where the sound ends, without the coder's padding

    static std::optional<MovieProbe> read(const QString& path);

    // The first sound track decoded to float samples of its first channel, at
    // its own rate; empty when there is none or it cannot be decoded.
    static std::vector<float> decodeSound(const QString& path);
    // The main frequency of a tone: its upward zero crossings per second.
    static double toneFrequency(const std::vector<float>& samples, int sampleRate);
};
