#pragma once

#include <opencv2/core/mat.hpp>

#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Short movie clips written with FFmpeg's libraries for the editing tests and
// benchmarks, each frame and sound track marked so that a copy made from it
// can be traced back to its source.
//
// Every picture carries, in the middle square of its upright view (the
// largest centred square), a 4 × 4 grid of cells: the top-left one red, the
// next twelve the frame's number in binary (white for 1, black for 0, most
// significant first), the last three green, green and blue. A decoded frame
// therefore names the source frame it came from, and the red corner says
// which way up it is. The sound is silent apart from short loud clicks at
// the times asked for.
namespace TestClips {

// What a clip to write holds.
struct Plan {
    QSize size{320, 240};   // the upright picture, as a player shows it
    double frameRate = 30;  // frames per second
    // When given, when each frame is shown (seconds, rising): a clip of
    // varying frame rate; frameRate is then only what the track declares.
    std::vector<double> frameTimes;
    double seconds = 1;     // of pictures and of sound
    bool video = true;      // H.264 with B-pictures and a key picture a second; false: sound only
    bool bPictures = true;  // false: none, as the camera writes its movies
    // Clockwise degrees (0, 90, 180, 270) by which the track's display matrix
    // turns the stored picture upright; the picture is stored turned back.
    int rotation = 0;
    int audioChannels = 0;                     // 0: no sound track
    int audioRate = 48000;
    int audioTracks = 1;                       // sound tracks, all alike
    enum class SoundCodec { pcm, aac };
    SoundCodec soundCodec = SoundCodec::pcm;   // pcm: 16-bit, so clicks stay exact
    std::vector<double> clicks;                // seconds
    bool indexFirst = false;  // the sample index before the sample data (so a cut-short file still opens)
    // Paints the background of frame `index` into an upright BGRA picture of
    // `size` before the code goes on; mid grey when empty.
    std::function<void(cv::Mat& bgra, int index)> paint;
};

// Writes the clip as a QuickTime movie; false when FFmpeg refuses.
bool make(const QString& path, const Plan& plan);

// The frame number coded in an upright BGRA picture, nothing when the red
// corner cell is missing or a cell reads neither black nor white.
std::optional<int> readCode(const cv::Mat& bgra);

// The grid drawn onto an upright BGRA picture, as `make` draws it.
void drawCode(cv::Mat& bgra, int index);

struct DecodedFrame {
    double seconds = 0;        // presentation time from the file's start
    std::optional<int> code;   // the source frame it shows
    cv::Size size;             // as decoded, before turning
};

// Every frame of the first video track in presentation order, turned upright
// by the track's display matrix when `upright`.
std::vector<DecodedFrame> decodeFrames(const QString& path, bool upright = true);

// The clockwise turn the first video track's display matrix asks for, 0 when
// it has none; nothing when the file has no matrix at all.
std::optional<int> displayRotation(const QString& path);

// Where the clicks of sound track `track` (in file order) are, in seconds
// from the file's start.
std::vector<double> clickTimes(const QString& path, int track = 0);

}  // namespace TestClips
