/*
 * Fixes the wording of the profile and shortcut errors, and checks that decoding a bad profiles
 * file picks the right one. The first two tests build each error by hand and pass it with its
 * sentence to expectOwnSentences; the last gets its errors from ProfileCoding::decodeProfiles.
 */
#include "core/hotkey_error.h"
#include "core/profile.h"
#include "core/profile_error.h"
#include "support/error_sentences.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreErrorsTest, EveryProfileErrorHasItsOwnSentence) {
    expectOwnSentences<ProfileError>({
        {ProfileError::notJson(QStringLiteral("unterminated object")), "not JSON: unterminated object"},
        {ProfileError::notAList(), "not a list of profiles"},
        {ProfileError::notAnObject(), "a profile is not an object"},
        {ProfileError::badField(QStringLiteral("profile \"id\" is missing")), "profile \"id\" is missing"},
        {ProfileError::badField({}), "a profile has a wrong member"},
    });
}

// Errors that concern one shortcut carry its text into the sentence; a duplicate also names the
// action that holds it, in curly quotes.
TEST(CoreErrorsTest, EveryShortcutErrorHasItsOwnSentence) {
    expectOwnSentences<HotkeyError>({
        {HotkeyError::notInstalled(), "The shortcuts could not be installed."},
        {HotkeyError::needsX11(), "System-wide shortcuts need an X11 session or a desktop that offers the shortcuts portal."},
        {HotkeyError::inUse(QStringLiteral("Ctrl+Alt+C")), "Ctrl+Alt+C is already in use by another app."},
        {HotkeyError::noDisplay(), "No X display answered, so the shortcuts could not be installed."},
        {HotkeyError::noSuchKey(QStringLiteral("Ctrl+Alt+9")), "This keyboard has no key for Ctrl+Alt+9."},
        {HotkeyError::duplicate(QStringLiteral("Ctrl+Alt+C"), QStringLiteral("Take a photo")),
         "Ctrl+Alt+C is already used for \u201CTake a photo\u201D."},
        {HotkeyError::declined(), "The shortcuts were turned down in the desktop's dialog, so they do nothing."},
        {HotkeyError::desktopRefused(), "The desktop would not take the shortcuts."},
        {HotkeyError::desktopEnded(), "The desktop ended the shortcuts, so they do nothing now."},
    });
}

// The inputs get one step further each time: text that does not parse, an object where a list is
// due, a list holding a number, and an object without its id.
TEST(CoreErrorsTest, AnUnreadableProfilesFileSaysWhatIsWrong) {
    const struct {
        const char* json;
        ProfileError::Kind kind;
        const char* description;  // empty: the parser's own words follow "not JSON: "
    } table[] = {
        {"{ this is not json", ProfileError::Kind::notJson, ""},
        {R"({"name": "Ada"})", ProfileError::Kind::notAList, "not a list of profiles"},
        {"[1]", ProfileError::Kind::notAnObject, "a profile is not an object"},
        {R"([{"name": "Ada"}])", ProfileError::Kind::badField, "profile \"id\" is missing"},
    };
    for (const auto& row : table) {
        const auto decoded = ProfileCoding::decodeProfiles(QByteArray(row.json));
        // Stops the test if decoding succeeded, because error() may only be asked of a failed
        // result.
        ASSERT_FALSE(decoded.has_value()) << row.json;
        EXPECT_EQ(decoded.error().kind(), row.kind) << row.json;
        // An empty description is spotted by its first character being the terminating zero. Then
        // only the prefix is compared, so the test does not depend on the parser's wording.
        if (*row.description) EXPECT_EQ(decoded.error().errorDescription(), QString::fromUtf8(row.description));
        else EXPECT_TRUE(decoded.error().errorDescription().startsWith(QStringLiteral("not JSON: "))) << row.json;
    }
}

}  // namespace
