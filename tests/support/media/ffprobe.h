#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the ffprobe program reads of a movie, packet by packet: the proof that
// a movie a test says was kept plays elsewhere too.
struct Ffprobe {
    double videoSeconds = 0;  // the video track's duration as ffprobe gives it
    double videoStart = 0;    // the first picture's time
    double audioStart = 0;    // the first sound's time; 0 without sound
    bool hasAudio = false;
    std::vector<double> videoTimes;  // each picture's time, in file order
    std::vector<double> keyTimes;    // each key picture's time, in file order
    int reorderDelay = 0;            // pictures a decoder holds to put B-pictures in order (has_b_frames)
    QString warnings;                // what ffprobe said on its error output

    // The least and the most time between two pictures in a row.
    double shortestInterval() const {
        double shortest = 1e9;
        for (std::size_t i = 1; i < videoTimes.size(); ++i) shortest = std::min(shortest, videoTimes[i] - videoTimes[i - 1]);
        return shortest;
    }
    double longestInterval() const {
        double longest = 0;
        for (std::size_t i = 1; i < videoTimes.size(); ++i) longest = std::max(longest, videoTimes[i] - videoTimes[i - 1]);
        return longest;
    }
    bool timesRise() const {
        for (std::size_t i = 1; i < videoTimes.size(); ++i)
            if (videoTimes[i] <= videoTimes[i - 1]) return false;
        return true;
    }

    // Nothing when ffprobe is missing or cannot read the file.
    static std::optional<Ffprobe> read(const QString& path) {
        QProcess process;
        process.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("warning"), QStringLiteral("-show_entries"),
                       QStringLiteral("packet=codec_type,pts_time,flags:stream=codec_type,start_time,duration,has_b_frames"),
                       QStringLiteral("-of"), QStringLiteral("json"), path});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        Ffprobe probe;
        probe.warnings = QString::fromUtf8(process.readAllStandardError());
        bool video = false;
        for (const QJsonValue value : root.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            const QString type = stream.value(QStringLiteral("codec_type")).toString();
            if (type == QLatin1String("video") && !video) {
                video = true;
                probe.videoSeconds = stream.value(QStringLiteral("duration")).toString().toDouble();
                probe.videoStart = stream.value(QStringLiteral("start_time")).toString().toDouble();
                probe.reorderDelay = stream.value(QStringLiteral("has_b_frames")).toInt();
            } else if (type == QLatin1String("audio") && !probe.hasAudio) {
                probe.hasAudio = true;
                probe.audioStart = stream.value(QStringLiteral("start_time")).toString().toDouble();
            }
        }
        if (!video) return std::nullopt;
        for (const QJsonValue value : root.value(QStringLiteral("packets")).toArray()) {
            const QJsonObject packet = value.toObject();
            if (packet.value(QStringLiteral("codec_type")).toString() != QLatin1String("video")) continue;
            const double time = packet.value(QStringLiteral("pts_time")).toString().toDouble();
            probe.videoTimes.push_back(time);
            if (packet.value(QStringLiteral("flags")).toString().contains(QLatin1Char('K'))) probe.keyTimes.push_back(time);
        }
        return probe;
    }
};

// The CRC ffprobe gives each stored picture of the first picture track, in
// file order: equal lists mean the pictures were copied untouched. Empty when
// ffprobe is missing or cannot read the file.
inline QStringList ffprobePictureHashes(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                   QStringLiteral("-show_data_hash"), QStringLiteral("CRC32"), QStringLiteral("-show_entries"),
                   QStringLiteral("packet=data_hash"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
