/*
 * Checks how version strings are ordered and how a release tag becomes a version, using tables of
 * text cases. Each comparison row runs through both overloads, one taking a plain version and one
 * taking an optional, because their answers can differ.
 */
#include "updates/release_version.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Comparison {
    const char* a;
    const char* b;
    bool first;     // the plain comparison
    bool optional;  // against a version that may be unknown
};

QString text(const char* value) { return QString::fromUtf8(value); }

TEST(ReleaseVersion, ComparesPartByPart) {
    // Parts compare as numbers, so 1.10 is newer than 1.9, and missing parts count as zero, so 2.0
    // is not newer than 2.0.0. The row 1.x.5 against 1.4 is where the overloads part: false for
    // the plain one, true for the optional one.
    const Comparison cases[] = {
        {"2.0.1", "2.0", true, true},
        {"2.0", "2.0.0", false, false},
        {"1.10", "1.9", true, true},
        {"1.2.3-beta", "1.2.0", false, false},
        {"1.x.5", "1.4", false, true},
        {"+3", "2", true, true},
        {"99999999999999999999", "1", false, false},
        {"1..2.", "1.2", false, false},
        {"-1", "0", false, false},
        {"1.2", "1.10", false, false},
    };
    for (const Comparison& c : cases) {
        EXPECT_EQ(ReleaseVersion::isNewer(text(c.a), text(c.b)), c.first) << c.a << " vs " << c.b;
        EXPECT_EQ(ReleaseVersion::isNewer(text(c.a), std::optional(text(c.b))), c.optional) << c.a << " vs " << c.b;
    }
    // Nothing counts as newer than an unknown version.
    EXPECT_FALSE(ReleaseVersion::isNewer(QStringLiteral("2.0"), std::optional<QString>()));
}

TEST(ReleaseVersion, ATagGivesAPlainVersionOrNone) {
    // Just one lowercase v is taken off, so vv2 gives v2 and V1.4 stays as it is.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"v2.0.1", QStringLiteral("2.0.1")},
        {"vv2", QStringLiteral("v2")},
        {"V1.4", QStringLiteral("V1.4")},
        {"1.2.3-beta+7", QStringLiteral("1.2.3-beta+7")},
        {"../../x", std::nullopt},
        {"v../x", std::nullopt},
        {"1.0/evil", std::nullopt},
        {"1.0\n", std::nullopt},
        {"1 0", std::nullopt},
        {"", std::nullopt},
        {"v", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const auto& [tag, version] : cases) EXPECT_EQ(ReleaseVersion::fromTag(text(tag)), version) << tag;

    // The limit is inclusive: 64 characters pass and 65 give no version.
    const QString longest(64, u'1');
    EXPECT_EQ(ReleaseVersion::fromTag(longest), longest);
    EXPECT_EQ(ReleaseVersion::fromTag(longest + u'1'), std::nullopt);
}

}  // namespace
