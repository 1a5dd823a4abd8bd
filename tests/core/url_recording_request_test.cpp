// A "record-screen" from outside that nobody carries out is told to the
// user instead of ending in silence; the command is posted either way.
#include "core/app_commands.h"
#include "core/url_commands.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(URLRecordingRequestTest, ARequestNobodyHearsIsToldOnce) {
    const struct {
        const char* url;
        bool heard;
        int told;
    } cases[] = {
        {"orlune://record-screen", false, 1},
        {"orlune://record-screen", true, 0},
        {"orlune:/record-screen/", false, 1},
        // Other commands are not the recorder's to explain.
        {"orlune://capture-area", false, 0},
        {"orlune://unknown", false, 0},
        {"https://record-screen", false, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.url) + (row.heard ? " heard" : " unheard"));
        AppCommands appCommands;
        QSignalSpy posted(&appCommands, &AppCommands::posted);
        int told = 0;
        URLCommands::Hooks hooks;
        hooks.recordingRequestHeard = [&] { return row.heard; };
        hooks.recordingRequestUnheard = [&] {
            ++told;
            EXPECT_EQ(posted.count(), 0) << "told before the command goes out";
        };
        const URLCommands commands(appCommands, std::move(hooks));
        commands.handle(QUrl(QString::fromLatin1(row.url)));
        EXPECT_EQ(told, row.told);
        EXPECT_EQ(posted.count(), URLCommands::command(QUrl(QString::fromLatin1(row.url))) ? 1 : 0);
    }
}

}  // namespace
