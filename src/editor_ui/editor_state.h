#pragma once

#include "editing/image_adjustments.h"
#include "editor_ui/editor_engines.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <optional>

// Everything the editor window shows about one opening, apart from its
// widgets: the recipe, the clean-up settings, the preview, the trim range,
// the job's progress and the message. Each field announces a real change
// once, with its new value. The window and its running jobs share it, so a
// save or clean-up started before the window closed still finishes its work
// here without touching a widget. Lives on the main thread.
class EditorState final : public QObject {
    Q_OBJECT

public:
    explicit EditorState(QObject* parent = nullptr);

    const ImageAdjustments& adjustments() const { return adjustments_; }
    void setAdjustments(const ImageAdjustments& value);
    const CleanupSettings& audioSettings() const { return audioSettings_; }
    void setAudioSettings(const CleanupSettings& value);
    // The rendered photo preview; none before the first render and after a
    // render that gave no picture.
    const std::optional<QImage>& preview() const { return preview_; }
    void setPreview(const std::optional<QImage>& value);
    // The clip is to be heard without the clean-up.
    bool showOriginal() const { return showOriginal_; }
    void setShowOriginal(bool value);
    // A save or a clean-up run is in progress.
    bool isWorking() const { return isWorking_; }
    void setWorking(bool value);
    double progress() const { return progress_; }  // 0 to 1
    void setProgress(double value);
    // The sentence at the foot of the canvas, shown exactly as stored.
    const std::optional<QString>& message() const { return message_; }
    void setMessage(const std::optional<QString>& value);
    // The file of the last successful clean-up run.
    const std::optional<QString>& cleanedURL() const { return cleanedURL_; }
    void setCleanedURL(const std::optional<QString>& value);
    double trimStart() const { return trimStart_; }  // seconds
    void setTrimStart(double value);
    double trimEnd() const { return trimEnd_; }  // seconds
    void setTrimEnd(double value);
    double duration() const { return duration_; }  // seconds; 0 while unknown
    void setDuration(double value);
    // Whether the clip has a sound track; none until the clip was probed,
    // and always for a photo.
    std::optional<bool> hasAudio() const { return hasAudio_; }
    void setHasAudio(std::optional<bool> value);
    AspectPreset aspect() const { return aspect_; }  // the crop chip chosen last
    void setAspect(AspectPreset value);
    // The summary of the last automatic enhancement.
    const std::optional<QString>& analysis() const { return analysis_; }
    void setAnalysis(const std::optional<QString>& value);
    // The full size of the picture as shown, in pixels; 0 x 0 while unknown.
    QSizeF sourceSize() const { return sourceSize_; }
    void setSourceSize(const QSizeF& value);

Q_SIGNALS:
    void adjustmentsChanged(const ImageAdjustments& value);
    void audioSettingsChanged(const CleanupSettings& value);
    void previewChanged(const std::optional<QImage>& value);
    void showOriginalChanged(bool value);
    void isWorkingChanged(bool value);
    void progressChanged(double value);
    void messageChanged(const std::optional<QString>& value);
    void cleanedURLChanged(const std::optional<QString>& value);
    void trimStartChanged(double value);
    void trimEndChanged(double value);
    void durationChanged(double value);
    void hasAudioChanged(std::optional<bool> value);
    void aspectChanged(AspectPreset value);
    void analysisChanged(const std::optional<QString>& value);
    void sourceSizeChanged(const QSizeF& value);
    // The window is to close.
    void dismiss();

private:
    ImageAdjustments adjustments_;
    CleanupSettings audioSettings_;
    std::optional<QImage> preview_;
    bool showOriginal_ = false;
    bool isWorking_ = false;
    double progress_ = 0;
    std::optional<QString> message_;
    std::optional<QString> cleanedURL_;
    double trimStart_ = 0;
    double trimEnd_ = 0;
    double duration_ = 0;
    std::optional<bool> hasAudio_;
    AspectPreset aspect_ = AspectPreset::Kind::free;
    std::optional<QString> analysis_;
    QSizeF sourceSize_{0, 0};
};
