#pragma once

#include <QString>

#include <optional>

// What libavformat reads back from a movie file.
struct MovieProbe {
    QString container;  // demuxer names, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    QString majorBrand;
    QString videoCodec;
    int videoProfile = -1;
    int width = 0;
    int height = 0;
    int videoPackets = 0;
    double videoSeconds = 0;  // the video track's duration
    double durationSeconds = 0;
    double audioSeconds = 0;  // the sound track's duration
    std::optional<int> audioSampleRate;
    int audioChannels = 0;
    QString audioCodec;

    static std::optional<MovieProbe> read(const QString& path);
};
