#pragma once

#include "core/hotkeys.h"
#include "screen/screen_recorder.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class DisplayMap;
class QScreen;

// The texts and small rules of the screen tab, apart from any widget.
namespace ScreenTabTexts {

// The start/stop row's subtitle. `hasTray`: the desktop shows status icons,
// so the recording indicator is there to point at.
QString subtitle(bool recording, ScreenRecorder::Target target, std::size_t displayCount, bool hasTray);

// Whether the start/stop row can be pressed: a recording can always be
// stopped; a window recording starts only with a listed window selected, or
// where the desktop picks the window itself, never where it shares none.
bool canToggle(bool recording, ScreenRecorder::Target target, std::optional<uint32_t> selectedWindow,
               const std::vector<ShareableWindow>& windows,
               ScreenStreamSource::WindowChoice windowChoice = ScreenStreamSource::WindowChoice::listed);

// The line the window list shows when it lists no window: what the user can
// do to have one, as the session chooses windows.
QString noWindowsListed(ScreenStreamSource::WindowChoice windowChoice);

// The badge of a system-wide shortcut's combination: empty where the desktop
// holds no key for it (a Wayland session binds commands instead), so no
// badge promises a key that does nothing.
QString shortcutBadge(const Hotkeys& hotkeys, Hotkeys::Action action);

// Elapsed seconds as minutes and seconds, minutes not folded into hours.
QString clock(double elapsed);

// A display's name: the screen's model, else its name, trimmed; else
// "Display " and its position in the list counted from 1.
QString displayName(const QString& model, const QString& name, int position);

// One row of the display list.
struct DisplayRow {
    uint32_t displayID = 0;
    QString name;
    QString size;  // "W × H" in points
    bool isMain = false;
    bool selected = false;
    friend bool operator==(const DisplayRow&, const DisplayRow&) = default;
};
// The rows for the recorder's displays in its order; "Main" marks the display
// of `mainScreen` (none: no row is main).
std::vector<DisplayRow> displayRows(const std::vector<MonitorInfo>& displays, const DisplayMap& map,
                                    const QScreen* mainScreen, std::optional<uint32_t> selected);

// A folder for the user: "~" for the home folder, "~/…" inside it, else the
// cleaned path.
QString displayPath(const QString& path);

// The "Preview stays for" subtitle.
QString previewDuration(double seconds);

// Whether a folder row offers its reset button: its folder, cleaned, is not
// the captures folder.
bool showsReset(const QString& folder, const QString& capturesFolder);

// A file size as the desktop writes it (SI units, one decimal).
QString fileSize(qint64 bytes);

}  // namespace ScreenTabTexts
