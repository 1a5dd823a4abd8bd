// The keyboard-shortcuts sheet is as wide as its widest row: where the
// desktop binds the keys, the commands to bind (long program paths) and
// their Copy buttons show whole, as do the key badges of every row.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "menubar/shortcut_field.h"
#include "menubar/shortcut_row.h"
#include "menubar/shortcuts_sheet.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "support/picture_checks.h"
#include "ui/controls/capsule_button.h"

#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Whether `widget` lies whole across the list's visible width.
bool wholeAcross(const QWidget* widget, const ShortcutsSheet& sheet) {
    const QWidget* viewport = sheet.list()->viewport();
    const QRect inView(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return inView.left() >= 0 && inView.right() < viewport->width();
}

TEST(ShortcutsSheetFit, EveryKeyBadgeAndCopyButtonShowsWholeWithOrWithoutTheDesktopsCommands) {
    const struct {
        const char* session;
        std::optional<KeyGrabError> refusal;
        int copies;
    } cases[] = {
        {"keys taken by the application", std::nullopt, 0},
        {"keys bound by the desktop", KeyGrabError::needsX11, 8},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.session);
        const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
        AppPreferences preferences{desktop};
        FakeGlobalKeyGrabber grabber;
        grabber.sessionError = each.refusal;
        Hotkeys hotkeys{preferences, grabber};
        hotkeys.registerShortcuts();
        ShortcutsSheet sheet{hotkeys};
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_GE(sheet.width(), ShortcutsSheet::kWidth);

        const QList<CapsuleButton*> copies = sheet.findChildren<CapsuleButton*>(QStringLiteral("copyCommand"));
        int shownCopies = 0;
        for (const CapsuleButton* copy : copies) {
            if (!copy->isVisibleTo(&sheet)) continue;
            ++shownCopies;
            EXPECT_TRUE(wholeAcross(copy, sheet)) << "a Copy button is cut";
        }
        EXPECT_EQ(shownCopies, each.copies);
        ASSERT_EQ(sheet.rows().size(), 8);
        for (const ShortcutRow* row : sheet.rows())
            EXPECT_TRUE(wholeAcross(row->field(), sheet)) << "the key badge of " << qPrintable(row->title());
        EXPECT_TRUE(keepPicture(sheet.grab().toImage(), QStringLiteral("shortcuts_sheet"),
                                QStringLiteral("fit-%1-copies.png").arg(each.copies)));
    }
}

}  // namespace
