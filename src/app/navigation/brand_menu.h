#pragma once

#include <QKeySequence>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

// The menu behind the application icon of the navigation.
enum class BrandMenuAction { showAllFeatures, showShortcuts, showSettings, checkForUpdates, showHelp, showPrivacyPolicy };

struct BrandMenuItem {
    QString title;                          // empty for a separator
    std::optional<BrandMenuAction> action;  // none for a separator
    QKeySequence shortcut;

    bool isSeparator() const { return !action.has_value(); }
};

namespace BrandMenu {

// The items, made fresh on every call.
std::vector<BrandMenuItem> items();

// A menu of the items; choosing one calls `chosen` with its action.
QMenu* build(std::function<void(BrandMenuAction)> chosen, QWidget* parent = nullptr);

// Where the menu's top-left corner goes, in screen coordinates (y down), for
// the icon's frame on screen: beside the icon level with its top from the side
// column, centred 7 points under it from the top bar. Nothing for an empty
// frame (the icon was never placed), where the menu opens at the pointer.
std::optional<QPoint> position(const QRect& markFrame, bool toSide, int menuWidth);

// Builds the menu and shows it by those rules; returns at once.
void show(const QRect& markFrame, bool toSide, std::function<void(BrandMenuAction)> chosen, QWidget* owner);

}  // namespace BrandMenu
