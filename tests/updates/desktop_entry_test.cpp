// The desktop entry written for an install: whatever its path holds, a
// launcher starts exactly that program.

#include "desktop_exec.h"
#include "platform/system/resource_locator.h"
#include "updates/desktop_entry.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each path is written through DesktopEntry::forInstall and read back through
// DesktopExec::fromEntry, so escaping is judged by what a launcher would start and not by the
// exact text of the line.
TEST(DesktopEntry, ExecNamesTheProgramExactly) {
    QFile source(resourcePath(QStringLiteral("orlune.desktop")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray templateText = source.readAll();
    const QStringList paths{
        QStringLiteral("/home/u/.local/opt/Orlune/bin/orlune"),
        QStringLiteral("/home/u/Orl une 'q' \"d\" $x `y`/bin/orlune"),
        QStringLiteral("/home/u/back\\slash %f 100%/bin/orlune"),
        QStringLiteral("/home/u/line\nbreak\ttab/bin/orlune"),
    };
    for (const QString& path : paths) {
        const QByteArray entry = DesktopEntry::forInstall(templateText, path, QStringLiteral("/x/app.svg"));
        // The path has to come back as one argument, spaces and all, followed by %u as an argument
        // of its own; fromEntry folds only a doubled percent sign, so %u passes through it as it
        // stands.
        EXPECT_EQ(DesktopExec::fromEntry(entry), (QStringList{path, QStringLiteral("%u")})) << path.toStdString();
        // The last path holds a real line break. Left raw it would cut the Exec line in two and
        // raise this count by one.
        EXPECT_EQ(entry.count('\n'), templateText.count('\n')) << "one line each";
        EXPECT_TRUE(entry.contains("\nIcon=/x/app.svg\n"));
        EXPECT_TRUE(entry.contains("\nName=Orlune\n"));
    }
}

TEST(DesktopEntry, IsWrittenWhole) {
    const QTemporaryDir folder;
    // Neither share nor applications exists yet, so write has to create both.
    const QString entries = folder.filePath(QStringLiteral("share/applications"));
    ASSERT_TRUE(DesktopEntry::write(entries, "[Desktop Entry]\nName=Orlune\n"));
    QFile written(entries + QStringLiteral("/orlune.desktop"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("[Desktop Entry]\nName=Orlune\n"));
    // Hidden files are listed too, so a temporary file left beside the entry would show.
    EXPECT_EQ(QDir(entries).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("orlune.desktop")});
}

}  // namespace
