// The keyboard-shortcuts sheet lines its two sections up at one edge, and its
// header shows a keyboard, not a key Linux keyboards do not have.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "menubar/shortcuts_sheet.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "ui/sheets/sheet_badge.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Matches the whole text exactly, capitals included, and returns the first match in findChildren
// order. The result is null when no label reads so, and callers have to check it.
QLabel* labelReading(const QWidget& sheet, const QString& text) {
    for (QLabel* label : sheet.findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

TEST(ShortcutsSheetLayout, BothSectionsStartAtOneEdgeAndTheHeaderShowsAKeyboard) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys{preferences, grabber};
    ShortcutsSheet sheet{hotkeys};
    sheet.show();
    // Positions read before the sheet is on screen could come from a layout that has not run yet,
    // so the test stops here if the window never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    // Where each part's text or fill begins, in the sheet's coordinates.
    const auto textLeft = [&](const QString& text) {
        const QLabel* label = labelReading(sheet, text);
        EXPECT_NE(label, nullptr) << text.toStdString();
        // contentsRect leaves out the label's frame and margins, so this is where the text may
        // begin, not where the widget does. A missing label has already failed the expectation,
        // and -1 lets the other parts still be compared.
        return label ? label->mapTo(&sheet, label->contentsRect().topLeft()).x() : -1;
    };
    const auto widgetLeft = [&](const char* name) {
        const auto* widget = sheet.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget ? widget->mapTo(&sheet, QPoint()).x() : -1;
    };
    // This caption is the reference: the other three parts are compared with it, so if it is
    // missing the edge is -1 and they fail too.
    const int edge = textLeft(QStringLiteral("IN ORLUNE"));
    const struct {
        const char* what;
        int left;
    } table[] = {
        {"the desktop's caption", textLeft(QStringLiteral("ANYWHERE ON THE DESKTOP"))},
        {"the app's panel", widgetLeft("inAppPanel")},
        {"the desktop's panel", widgetLeft("hotkeyPanel")},
    };
    for (const auto& row : table) EXPECT_EQ(row.left, edge) << row.what;

    // The header's badge is taken to be the first label in the sheet's object tree. A label added
    // ahead of it would be compared in its place.
    const QImage shown = sheet.findChildren<QLabel*>().first()->pixmap().toImage();
    EXPECT_EQ(shown, sheetBadge(&sheet, QStringLiteral("keyboard")).toImage()) << "the header's badge";
    // Shows that the two symbols draw different pictures, so the match above cannot come from both
    // names giving the same image.
    EXPECT_NE(shown, sheetBadge(&sheet, QStringLiteral("command")).toImage());
}

}  // namespace
