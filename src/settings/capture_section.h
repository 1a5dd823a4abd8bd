#pragma once

#include "core/orlune_state.h"

#include <QList>
#include <QWidget>

class AppPreferences;
class QSlider;
class SettingsRow;

// The Camera tab's first panel: grid, level, photo format, aspect, timer,
// burst length, exposure, timer sounds and face guide, with a thin divider
// between each two rows. Every control writes the camera's live state (or,
// for the burst, the stored setting) the moment it is used, and the rows
// follow the models' change announcements.
class CaptureSection : public QWidget {
    Q_OBJECT

public:
    static constexpr std::array<qint64, 5> kBurstOptions{10, 20, 40, 80, 120};
    static constexpr qint64 kDefaultBurst = 20;
    static constexpr std::array<qint64, 6> kTimerOptions{0, 3, 5, 7, 10, 15};
    // The exposure runs two stops either way in tenths of a stop.
    static constexpr double kMaxExposure = 2.0;
    static constexpr double kExposureStep = 0.1;

    // The burst length a stored number shows as (and is written as): one of
    // the offered lengths, anything else the default.
    static qint64 burstOption(qint64 stored);
    // "OFF" for no timer, else the seconds and "s".
    static QString timerLabel(qint64 seconds);
    // The exposure value as shown: a sign always, one decimal, " EV".
    static QString exposureText(double bias);

    CaptureSection(OrluneState& state, AppPreferences& preferences, QWidget* parent = nullptr);

    // The rows, in order.
    QList<SettingsRow*> rows() const { return rows_; }
    SettingsRow* row(const QString& title) const;
    QSlider* exposureSlider() const;
    // How many dividers separate the rows.
    int dividerCount() const { return dividers_; }

private:
    void refresh();

    OrluneState& state_;
    AppPreferences& preferences_;
    QList<SettingsRow*> rows_;
    int dividers_ = 0;
};
