#pragma once

#include <QSizeF>
#include <QString>

#include <optional>

// The settings one capture is rendered with, built from the camera state for
// every photo and recording and held by the engine for the whole capture.
struct CaptureContext {
    QSizeF dimensions;          // the camera's largest frame size, in pixels
    double frameRate = 30;      // the camera's highest frame rate, never below 1
    bool mirrored = false;      // flip left to right
    QString filterID = QStringLiteral("none");  // a FilterPreset id; unknown ids render as none
    QString outputDirectory;    // the output folder when the context was built
    double zoom = 1;            // digital zoom; 1 is none
    double exposureBias = 0;    // EV steps; 0 is none
    QString effectID = QStringLiteral("none");
    std::optional<double> aspectRatio;  // width ÷ height of the crop; none keeps the frame's shape
    QString styleID = QStringLiteral("standard");
    double nightStrength = 0;   // 0 is off
    float portraitBlur = 0;     // background blur radius behind people; 0 is none
};
