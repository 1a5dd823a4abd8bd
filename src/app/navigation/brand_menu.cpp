/*
 * Builds the brand menu from a list of items and opens it next to the icon. show() needs the
 * menu's width before it can centre it, so it builds first, then asks position() for the corner.
 * The chosen action travels back through the callback given to show().
 */
#include "app/navigation/brand_menu.h"

#include <QCursor>
#include <QMenu>

namespace BrandMenu {

std::vector<BrandMenuItem> items() {
    return {
        {QStringLiteral("All Features"), BrandMenuAction::showAllFeatures, {}},
        {QStringLiteral("Keyboard Shortcuts"), BrandMenuAction::showShortcuts, {}},
        {QStringLiteral("Settings\u2026"), BrandMenuAction::showSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {{}, std::nullopt, {}},
        {QStringLiteral("Check for Updates"), BrandMenuAction::checkForUpdates, {}},
        {{}, std::nullopt, {}},
        {QStringLiteral("Help"), BrandMenuAction::showHelp, {}},
        {QStringLiteral("Privacy Policy"), BrandMenuAction::showPrivacyPolicy, {}},
    };
}

QMenu* build(std::function<void(BrandMenuAction)> chosen, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const BrandMenuItem& item : items()) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setShortcut(item.shortcut);
        // Copied by value because the item list is gone by the time the action is triggered.
        const BrandMenuAction which = *item.action;
        QObject::connect(action, &QAction::triggered, menu, [chosen, which] {
            if (chosen) chosen(which);
        });
    }
    return menu;
}

std::optional<QPoint> position(const QRect& markFrame, bool toSide, int menuWidth) {
    if (markFrame.isNull() || markFrame.isEmpty()) return std::nullopt;
    if (toSide) return QPoint(markFrame.x() + markFrame.width() + 8, markFrame.y());
    const int midX = markFrame.x() + markFrame.width() / 2;
    // A frame at (100, 20) sized 18 by 18 with a menu 200 wide gives (9, 45); to the side it gives
    // (126, 20).
    return QPoint(midX - menuWidth / 2, markFrame.y() + markFrame.height() + 7);
}

void show(const QRect& markFrame, bool toSide, std::function<void(BrandMenuAction)> chosen, QWidget* owner) {
    QMenu* menu = build(std::move(chosen), owner);
    // Each call builds a new menu, so a closed one must delete itself or they would pile up under
    // the owner.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int width = menu->sizeHint().width();
    menu->popup(position(markFrame, toSide, width).value_or(QCursor::pos()));
}

}  // namespace BrandMenu
