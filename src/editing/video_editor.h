#pragma once

#include "core/editor_error.h"
#include "editing/image_adjustments.h"

#include <QFuture>
#include <QSize>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// The engine behind Save a Copy for a video: writes a new movie holding a
// time range of a clip (QuickTime, every sound track as AAC at its own rate
// and channels), either as a plain trim when the recipe is neutral, or
// graded, the recipe rendered onto every upright frame and encoded again
// (H.264 High 4:2:0 at constant quality). A plain trim copies the stored
// pictures between the key pictures inside the range and encodes only those
// around the cuts, with the clip's own settings (MovieTrimCopy); a clip
// whose pictures cannot be copied that way is encoded whole, from the same
// opened source. A range that reaches data damaged or missing fails with a
// sentence saying from which moment of the clip on. Also answers how long a
// clip is and what size and sound it has. Operations without state: each
// builds its own reader and writer and lets them go. The source is never
// changed. The work runs on the pool "orlune.editing.video", which also calls
// the progress callback; the caller carries values to the main thread itself.
class VideoEditor {
public:
    struct Edit {
        double start = 0;            // seconds from the clip's start; negative counts as 0
        std::optional<double> end;   // seconds; none: the clip's end
        ImageAdjustments adjustments;  // the grade, crop and quarter turns of every frame
        // A separate sound for the copy. The editor leaves it empty, and the
        // copy always takes the source's sound.
        std::optional<QString> audioPath;

        friend bool operator==(const Edit&, const Edit&) = default;
    };

    // A fraction from 0 to 1; called on the editing pool.
    using Progress = std::function<void(double fraction)>;

    // What the editor needs to know of a clip before it edits it.
    struct ClipInfo {
        QSize uprightSize;      // the picture as a player shows it (display matrix applied); empty without video
        bool hasAudio = false;  // at least one sound track
        double duration = 0;    // seconds

        friend bool operator==(const ClipInfo&, const ClipInfo&) = default;
    };

    // Writes the copy into `folder` (the captures folder when empty) under
    // the capture naming rule with "mov", never replacing a file, and gives
    // its path. Nothing of a failed export stays in the folder.
    static QFuture<std::expected<QString, EditorError>> exportClip(const QString& path, const Edit& edit,
                                                                   Progress progress, const QString& folder = {});

    // The clip's length in seconds.
    static QFuture<std::expected<double, EditorError>> duration(const QString& path);

    static QFuture<std::expected<ClipInfo, EditorError>> probe(const QString& path);

    // The same three, run on the calling thread.
    static std::expected<QString, EditorError> exportClipNow(const QString& path, const Edit& edit,
                                                             const Progress& progress, const QString& folder = {});
    static std::expected<double, EditorError> durationNow(const QString& path);
    static std::expected<ClipInfo, EditorError> probeNow(const QString& path);

    // libx264's settings of every copy: a constant quality that is hard to
    // tell from the source, at a speed preset chosen by bench_video_edit.
    static constexpr int kConstantQuality = 18;
    static constexpr const char* kPreset = "veryfast";
};
