/*
 * Checks that a settings map comes back from JSON text with its keys and usable types, and that
 * text which is not a JSON object is refused. The first two tests call serialise and parse
 * directly. The last one lets QSettings write a real file through the format and reads it back
 * with parse, so it leans on the parser that the earlier tests cover.
 */
#include "platform/files/json_settings_format.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

TEST(JsonSettingsFormatTest, ValuesKeepTheirTypesThroughTheFile) {
    QSettings::SettingsMap settings;
    settings.insert(QStringLiteral("flag"), true);
    settings.insert(QStringLiteral("count"), 20);
    settings.insert(QStringLiteral("seconds"), 2.5);
    settings.insert(QStringLiteral("name"), QStringLiteral("tamsel"));
    settings.insert(QStringLiteral("empty"), QString());
    settings.insert(QStringLiteral("group/key"), QStringLiteral("nested"));

    const std::optional<QSettings::SettingsMap> back =
        JsonSettingsFormat::parse(JsonSettingsFormat::serialise(settings));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    // The value went in as an int and comes back as a 64-bit integer, so code that reads settings
    // must convert or compare by value and not expect the stored width.
    EXPECT_EQ(back->value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(back->value(QStringLiteral("count")).toLongLong(), 20);
    EXPECT_EQ(back->value(QStringLiteral("seconds")).typeId(), QMetaType::Double);
    EXPECT_EQ(back->value(QStringLiteral("name")).toString(), QStringLiteral("tamsel"));
    // A null string must come back as a string. A lost key would give an invalid QVariant with
    // another type id, so this line also shows that the key is still there.
    EXPECT_EQ(back->value(QStringLiteral("empty")).typeId(), QMetaType::QString);
    EXPECT_EQ(back->value(QStringLiteral("group/key")).toString(), QStringLiteral("nested"));
}

TEST(JsonSettingsFormatTest, OnlyAJsonObjectIsASettingsFile) {
    EXPECT_FALSE(JsonSettingsFormat::parse("[]"));
    EXPECT_FALSE(JsonSettingsFormat::parse("{\"a\": "));
    EXPECT_TRUE(JsonSettingsFormat::parse("{}"));
    const std::optional<QSettings::SettingsMap> withNull = JsonSettingsFormat::parse(R"({"a": null, "b": 1})");
    ASSERT_TRUE(withNull);
    EXPECT_FALSE(withNull->contains(QStringLiteral("a"))) << "null is no value";
}

TEST(JsonSettingsFormatTest, QSettingsCreatesTheFolderAndWritesJson) {
    const QString path = QDir::homePath() + QStringLiteral("/.config/renholt/tamsel.json");
    {
        // The inner scope ends the QSettings object, whose destructor writes pending changes.
        // Without it the file could still be missing when it is opened below.
        QSettings settings(path, JsonSettingsFormat::format());
        settings.setValue(QStringLiteral("menuBarEnabled"), false);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<QSettings::SettingsMap> stored = JsonSettingsFormat::parse(file.readAll());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("menuBarEnabled")), QVariant(false));
}

}  // namespace
