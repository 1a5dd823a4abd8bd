/*
 * Turns the state of the recorder, displays, shortcuts and settings into the strings, flags and
 * rows the screen tab shows. The functions keep no state between calls: the answer comes from the
 * arguments, apart from the home folder and the default locale, which are read at the time of the
 * call. displayRows does the most joining, matching each monitor with its entry in the display map
 * and naming it through displayName. Paths are compared as cleaned text, without looking at the
 * disk.
 */
#include "screen_ui/screen_tab_texts.h"

#include "platform/screen/display_map.h"

#include <QDir>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ScreenTabTexts {

QString subtitle(bool recording, ScreenRecorder::Target target, std::size_t displayCount, bool hasTray) {
    // With a status icon the target does not matter; without one the recording falls through to
    // the lines that name what is recorded.
    if (recording && hasTray) return QStringLiteral("The status icon shows the recording");
    if (recording) {
        // What is being recorded, as the idle subtitle named it.
        switch (target) {
        case ScreenRecorder::Target::window: return QStringLiteral("Recording a window");
        case ScreenRecorder::Target::region: return QStringLiteral("Recording a region");
        // Leaves the switch instead of returning, so the return below also answers for a value
        // outside the enumerators.
        case ScreenRecorder::Target::display: break;
        }
        return QStringLiteral("Recording the screen");
    }
    switch (target) {
    case ScreenRecorder::Target::window: return QStringLiteral("The selected window");
    case ScreenRecorder::Target::region: return QStringLiteral("The region you drew");
    case ScreenRecorder::Target::display: break;
    }
    return displayCount > 1 ? QStringLiteral("The selected display") : QStringLiteral("The whole screen");
}

bool canToggle(bool recording, ScreenRecorder::Target target, std::optional<uint32_t> selectedWindow,
               const std::vector<ShareableWindow>& windows, ScreenStreamSource::WindowChoice windowChoice) {
    // Comes before the window checks, so a recording can be stopped even after its window has
    // closed and left the list.
    if (recording || target != ScreenRecorder::Target::window) return true;
    if (windowChoice == ScreenStreamSource::WindowChoice::pickedByDesktop) return true;
    if (windowChoice == ScreenStreamSource::WindowChoice::none) return false;
    if (!selectedWindow) return false;
    // A selection may outlive its window: with 7 selected and only 3 and 5 listed, the answer is
    // false.
    return std::any_of(windows.begin(), windows.end(),
                       [&](const ShareableWindow& window) { return window.windowID == *selectedWindow; });
}

QString noWindowsListed(ScreenStreamSource::WindowChoice windowChoice) {
    switch (windowChoice) {
    case ScreenStreamSource::WindowChoice::pickedByDesktop:
        return QStringLiteral("The desktop asks which window to record when the recording starts.");
    case ScreenStreamSource::WindowChoice::none: return ScreenRecorderError::noWindowSharing().errorDescription();
    case ScreenStreamSource::WindowChoice::listed: break;
    }
    return QStringLiteral("No windows found. Open the window you want to record, then refresh.");
}

QString shortcutBadge(const Hotkeys& hotkeys, Hotkeys::Action action) {
    if (hotkeys.refusal(action)) return {};
    return hotkeys.describe(action);
}

QString clock(double elapsed) {
    // The finite check must precede the cast, since converting NaN or infinity to an integer is
    // undefined. Those and negative values read 00:00, and fractions are dropped, so 59.9 reads
    // 00:59.
    const long long seconds = std::isfinite(elapsed) && elapsed > 0 ? static_cast<long long>(elapsed) : 0;
    // Two digits is a minimum width, not a limit: 3725 seconds read 62:05 and 6000 read 100:00.
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString displayName(const QString& model, const QString& name, int position) {
    // Trimmed before the test, so a model of nothing but blanks gives way to the name.
    if (const QString trimmed = model.trimmed(); !trimmed.isEmpty()) return trimmed;
    if (const QString trimmed = name.trimmed(); !trimmed.isEmpty()) return trimmed;
    return QStringLiteral("Display %1").arg(position + 1);
}

std::vector<DisplayRow> displayRows(const std::vector<MonitorInfo>& displays, const DisplayMap& map,
                                    const QScreen* mainScreen, std::optional<uint32_t> selected) {
    std::vector<DisplayRow> rows;
    rows.reserve(displays.size());
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const MonitorInfo& monitor = displays[i];
        // Null when the map does not know the monitor. The row is still made, with a numbered name
        // and the size in pixels in place of points.
        const DisplayMap::Display* display = map.display(monitor.number);
        const QScreen* screen = display ? display->screen : nullptr;
        const QSizeF points = display ? display->points.size() : QSizeF(monitor.pixels.size());
        DisplayRow row;
        row.displayID = monitor.number;
        // The number is the index among all displays, named or not: a nameless third display is
        // "Display 3" even if the first two show their models.
        row.name = screen ? displayName(screen->model(), screen->name(), int(i)) : displayName({}, {}, int(i));
        row.size = QStringLiteral("%1 × %2").arg(qRound64(points.width())).arg(qRound64(points.height()));
        // The null test matters when there is no main screen either: two null pointers would
        // compare equal and mark the row as main.
        row.isMain = screen && screen == mainScreen;
        row.selected = selected && *selected == monitor.number;
        rows.push_back(row);
    }
    return rows;
}

QString displayPath(const QString& path) {
    const QString cleaned = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(QDir::homePath());
    if (cleaned == home) return QStringLiteral("~");
    // The slash belongs to the prefix, so with the home /home/me the folder /home/me2 is not taken
    // for a part of it. The cut then skips that slash too: /home/me/a becomes ~/a.
    if (cleaned.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~/") + cleaned.mid(home.size() + 1);
    return cleaned;
}

QString previewDuration(double seconds) {
    if (seconds == 0) return QStringLiteral("Until you dismiss it");
    // A value edited by hand outside the range of whole seconds reads as the
    // nearest number that is.
    double whole = std::isnan(seconds) ? 0 : std::trunc(seconds);
    // NaN has to be replaced before this, because clamp would hand it through unchanged. So 7.9
    // reads 7 seconds and 1e12 reads 2147483647.
    whole = std::clamp(whole, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    return QStringLiteral("%1 seconds, unless you hover it").arg(static_cast<long long>(whole));
}

bool showsReset(const QString& folder, const QString& capturesFolder) {
    // Cleaning makes /a/b/ and /a/b equal; symbolic links are not resolved, so two routes to one
    // folder count as different.
    return QDir::cleanPath(folder) != QDir::cleanPath(capturesFolder);
}

QString fileSize(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); }

}  // namespace ScreenTabTexts
