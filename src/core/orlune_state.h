#pragma once

#include "core/capture_mode.h"
#include "core/orlune_control.h"
#include "core/photo_format.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

struct Profile;

// The one shared, observable state of the camera: mode, zoom, recording
// flags, the quick-control values, the look ids, the per-mode options and the
// transient flags the viewfinder animates. Lives on the main thread. Each
// field announces itself by its own `<field>Changed` signal, carrying the new
// value, once per assignment that changes it; assigning the current value
// again announces nothing.
class OrluneState : public QObject {
    Q_OBJECT
    Q_PROPERTY(CaptureMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setIsRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused WRITE setIsPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool clusterExpanded READ clusterExpanded WRITE setClusterExpanded NOTIFY clusterExpandedChanged)
    Q_PROPERTY(bool gridEnabled READ gridEnabled WRITE setGridEnabled NOTIFY gridEnabledChanged)
    Q_PROPERTY(bool levelEnabled READ levelEnabled WRITE setLevelEnabled NOTIFY levelEnabledChanged)
    Q_PROPERTY(bool burstEnabled READ burstEnabled WRITE setBurstEnabled NOTIFY burstEnabledChanged)
    Q_PROPERTY(qint64 timerSeconds READ timerSeconds WRITE setTimerSeconds NOTIFY timerSecondsChanged)
    Q_PROPERTY(double nightStrength READ nightStrength WRITE setNightStrength NOTIFY nightStrengthChanged)
    Q_PROPERTY(double exposureBias READ exposureBias WRITE setExposureBias NOTIFY exposureBiasChanged)
    Q_PROPERTY(PhotoFormat format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(QString videoFormat READ videoFormat WRITE setVideoFormat NOTIFY videoFormatChanged)
    Q_PROPERTY(Aspect aspect READ aspect WRITE setAspect NOTIFY aspectChanged)
    Q_PROPERTY(QString styleID READ styleID WRITE setStyleID NOTIFY styleIDChanged)
    Q_PROPERTY(QString filterID READ filterID WRITE setFilterID NOTIFY filterIDChanged)
    Q_PROPERTY(QString effectID READ effectID WRITE setEffectID NOTIFY effectIDChanged)
    Q_PROPERTY(bool mirrorPreview READ mirrorPreview WRITE setMirrorPreview NOTIFY mirrorPreviewChanged)
    Q_PROPERTY(bool mirrorCaptures READ mirrorCaptures WRITE setMirrorCaptures NOTIFY mirrorCapturesChanged)
    Q_PROPERTY(qint64 timeLapseStride READ timeLapseStride WRITE setTimeLapseStride NOTIFY timeLapseStrideChanged)
    Q_PROPERTY(qint64 sloMoFactor READ sloMoFactor WRITE setSloMoFactor NOTIFY sloMoFactorChanged)
    Q_PROPERTY(float portraitBlur READ portraitBlur WRITE setPortraitBlur NOTIFY portraitBlurChanged)
    Q_PROPERTY(bool depthEnabled READ depthEnabled WRITE setDepthEnabled NOTIFY depthEnabledChanged)
    Q_PROPERTY(float focusPullSeconds READ focusPullSeconds WRITE setFocusPullSeconds NOTIFY focusPullSecondsChanged)
    Q_PROPERTY(std::optional<qint64> countdown READ countdown WRITE setCountdown NOTIFY countdownChanged)
    Q_PROPERTY(bool timerSounds READ timerSounds WRITE setTimerSounds NOTIFY timerSoundsChanged)
    Q_PROPERTY(bool shutterSound READ shutterSound WRITE setShutterSound NOTIFY shutterSoundChanged)
    Q_PROPERTY(bool showFaceGuide READ showFaceGuide WRITE setShowFaceGuide NOTIFY showFaceGuideChanged)
    Q_PROPERTY(bool shutterFlash READ shutterFlash WRITE setShutterFlash NOTIFY shutterFlashChanged)
    Q_PROPERTY(bool capturePulse READ capturePulse WRITE setCapturePulse NOTIFY capturePulseChanged)

public:
    // The photo crop aspect; its raw value is also the text the control shows.
    enum class Aspect { fourThree, sixteenNine, square };
    Q_ENUM(Aspect)
    static constexpr std::array kAllAspects{Aspect::fourThree, Aspect::sixteenNine, Aspect::square};
    static QString toRaw(Aspect aspect);  // "4:3", "16:9", "1:1"
    static std::optional<Aspect> aspectFromRaw(const QString& raw);

    // The self-timer choices in seconds, in the order the timer steps.
    static constexpr std::array<qint64, 6> timerOptions{0, 3, 5, 7, 10, 15};

    // Every field at its initial value; reads no settings and no files.
    explicit OrluneState(QObject* parent = nullptr);

    // Copies a profile's camera preferences in: the mode (photo when its text
    // names no mode, with the mode rule), then grid, level, both mirrorings,
    // timer and filter, unvalidated, and the photo format (JPEG, which such a
    // photo was always written as, when its text names no photo format).
    void apply(const Profile& profile);
    // Steps a quick control to its next value.
    void toggle(OrluneControl control);
    // Whether the control's button is lit.
    bool isControlActive(OrluneControl control) const;
    // The short text under the control's title; none for flash, depth, grid and level.
    std::optional<QString> controlValue(OrluneControl control) const;
    // The exposure as text: "0.0", or signed with one decimal ("+0.5", "-1.5").
    QString evLabel() const;

    CaptureMode mode() const { return mode_; }
    // Runs the mode rule: leaving for any mode but portrait or cinematic
    // clears the effect and then the filter.
    void setMode(CaptureMode mode);

    double zoom() const { return zoom_; }
    void setZoom(double value);
    bool isRecording() const { return isRecording_; }
    void setIsRecording(bool value);
    bool isPaused() const { return isPaused_; }
    void setIsPaused(bool value);
    bool clusterExpanded() const { return clusterExpanded_; }
    void setClusterExpanded(bool value);
    bool gridEnabled() const { return gridEnabled_; }
    void setGridEnabled(bool value);
    bool levelEnabled() const { return levelEnabled_; }
    void setLevelEnabled(bool value);
    bool burstEnabled() const { return burstEnabled_; }
    void setBurstEnabled(bool value);
    qint64 timerSeconds() const { return timerSeconds_; }
    void setTimerSeconds(qint64 value);
    double nightStrength() const { return nightStrength_; }
    void setNightStrength(double value);
    double exposureBias() const { return exposureBias_; }
    void setExposureBias(double value);
    // The photo format; the movie format is videoFormat().
    PhotoFormat format() const { return format_; }
    void setFormat(PhotoFormat value);
    QString videoFormat() const { return videoFormat_; }
    void setVideoFormat(const QString& value);
    Aspect aspect() const { return aspect_; }
    void setAspect(Aspect value);
    QString styleID() const { return styleID_; }
    void setStyleID(const QString& value);
    QString filterID() const { return filterID_; }
    void setFilterID(const QString& value);
    QString effectID() const { return effectID_; }
    void setEffectID(const QString& value);
    bool mirrorPreview() const { return mirrorPreview_; }
    void setMirrorPreview(bool value);
    bool mirrorCaptures() const { return mirrorCaptures_; }
    void setMirrorCaptures(bool value);
    qint64 timeLapseStride() const { return timeLapseStride_; }
    void setTimeLapseStride(qint64 value);
    qint64 sloMoFactor() const { return sloMoFactor_; }
    void setSloMoFactor(qint64 value);
    float portraitBlur() const { return portraitBlur_; }
    void setPortraitBlur(float value);
    bool depthEnabled() const { return depthEnabled_; }
    void setDepthEnabled(bool value);
    float focusPullSeconds() const { return focusPullSeconds_; }
    void setFocusPullSeconds(float value);
    // Seconds left of a running self-timer countdown; none when none runs.
    std::optional<qint64> countdown() const { return countdown_; }
    void setCountdown(std::optional<qint64> value);
    bool timerSounds() const { return timerSounds_; }
    void setTimerSounds(bool value);
    bool shutterSound() const { return shutterSound_; }
    void setShutterSound(bool value);
    bool showFaceGuide() const { return showFaceGuide_; }
    void setShowFaceGuide(bool value);
    bool shutterFlash() const { return shutterFlash_; }
    void setShutterFlash(bool value);
    bool capturePulse() const { return capturePulse_; }
    void setCapturePulse(bool value);

Q_SIGNALS:
    void modeChanged(CaptureMode mode);
    void zoomChanged(double zoom);
    void isRecordingChanged(bool isRecording);
    void isPausedChanged(bool isPaused);
    void clusterExpandedChanged(bool clusterExpanded);
    void gridEnabledChanged(bool gridEnabled);
    void levelEnabledChanged(bool levelEnabled);
    void burstEnabledChanged(bool burstEnabled);
    void timerSecondsChanged(qint64 timerSeconds);
    void nightStrengthChanged(double nightStrength);
    void exposureBiasChanged(double exposureBias);
    void formatChanged(PhotoFormat format);
    void videoFormatChanged(const QString& videoFormat);
    void aspectChanged(OrluneState::Aspect aspect);
    void styleIDChanged(const QString& styleID);
    void filterIDChanged(const QString& filterID);
    void effectIDChanged(const QString& effectID);
    void mirrorPreviewChanged(bool mirrorPreview);
    void mirrorCapturesChanged(bool mirrorCaptures);
    void timeLapseStrideChanged(qint64 timeLapseStride);
    void sloMoFactorChanged(qint64 sloMoFactor);
    void portraitBlurChanged(float portraitBlur);
    void depthEnabledChanged(bool depthEnabled);
    void focusPullSecondsChanged(float focusPullSeconds);
    void countdownChanged(std::optional<qint64> countdown);
    void timerSoundsChanged(bool timerSounds);
    void shutterSoundChanged(bool shutterSound);
    void showFaceGuideChanged(bool showFaceGuide);
    void shutterFlashChanged(bool shutterFlash);
    void capturePulseChanged(bool capturePulse);

private:
    CaptureMode mode_ = CaptureMode::photo;
    double zoom_ = 1.0;
    bool isRecording_ = false;
    bool isPaused_ = false;
    bool clusterExpanded_ = false;
    bool gridEnabled_ = false;
    bool levelEnabled_ = false;
    bool burstEnabled_ = false;
    qint64 timerSeconds_ = 0;
    double nightStrength_ = 0;
    double exposureBias_ = 0;
    PhotoFormat format_ = PhotoFormat::heif;
    QString videoFormat_ = QStringLiteral("mov");
    Aspect aspect_ = Aspect::fourThree;
    QString styleID_ = QStringLiteral("standard");
    QString filterID_ = QStringLiteral("none");
    QString effectID_ = QStringLiteral("none");
    bool mirrorPreview_ = true;
    bool mirrorCaptures_ = false;
    qint64 timeLapseStride_ = 15;
    qint64 sloMoFactor_ = 4;
    float portraitBlur_ = 0;
    bool depthEnabled_ = false;
    float focusPullSeconds_ = 1.2F;
    std::optional<qint64> countdown_;
    bool timerSounds_ = true;
    bool shutterSound_ = false;
    bool showFaceGuide_ = false;
    bool shutterFlash_ = false;
    bool capturePulse_ = false;
};
