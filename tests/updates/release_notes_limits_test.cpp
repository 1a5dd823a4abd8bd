// Release notes of any length cost a bounded column: the first blocks, and
// one link to the release page for the rest. Ordinary notes are drawn whole.
#include "notes_of_any_size.h"
#include "updates/sheets/release_notes_body.h"
#include "updates/sheets/release_notes_line.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

const QUrl kPage(QStringLiteral("https://github.com/renholt/tamsel/releases/tag/v2.0"));

// Every widget a block may bring with it (a bullet's row, mark and line with
// the line's viewport and scroll bars), for the most blocks and the link.
constexpr qsizetype kMostWidgets = 12 * (ReleaseNotesBody::kMostBlocks + 1);

QString linkOf(const QWidget& rest) {
    const auto* line = qobject_cast<const ReleaseNotesLine*>(&rest);
    if (!line) return {};
    for (QTextBlock block = line->document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QString href = fragment.fragment().charFormat().anchorHref();
            if (!href.isEmpty()) return href;
        }
    }
    return {};
}

TEST(ReleaseNotesLimits, OutsizedNotesDrawABoundedColumnEndingInALinkToTheRelease) {
    for (const auto& [name, notes] : NotesOfAnySize::outsized()) {
        const ReleaseNotesBody body(notes, kPage);
        const QList<QWidget*> widgets = body.findChildren<QWidget*>();
        EXPECT_LE(widgets.size(), kMostWidgets) << name;
        const auto* rest = body.findChild<QWidget*>(QStringLiteral("notesRest"));
        ASSERT_NE(rest, nullptr) << name;
        EXPECT_EQ(linkOf(*rest), kPage.toString()) << name;

        const ReleaseNotesBody::Shown shown = ReleaseNotesBody::shownBlocks(notes);
        EXPECT_TRUE(shown.cut) << name;
        EXPECT_LE(shown.blocks.size(), ReleaseNotesBody::kMostBlocks) << name;
        qsizetype characters = 0;
        for (const auto& block : shown.blocks) characters += block.text.size();
        EXPECT_LE(characters, ReleaseNotesBody::kMostShownCharacters + 1) << name << ": the ellipsis is the one more";
    }
}

TEST(ReleaseNotesLimits, TheBlocksShownAreTheNotesOwnBeginning) {
    const QString line = NotesOfAnySize::oneLine(1'000'000);
    const ReleaseNotesBody::Shown cutLine = ReleaseNotesBody::shownBlocks(line);
    ASSERT_EQ(cutLine.blocks.size(), 1);
    EXPECT_EQ(cutLine.blocks.first().text, line.left(ReleaseNotesBody::kMostBlockCharacters) + QStringLiteral("…"));

    const QString items = NotesOfAnySize::listItems(100);
    const ReleaseNotesBody::Shown cutList = ReleaseNotesBody::shownBlocks(items);
    EXPECT_EQ(cutList.blocks, ReleaseNotesBody::blocks(items).first(ReleaseNotesBody::kMostBlocks));
    EXPECT_TRUE(cutList.cut);

    // A surrogate pair at the cut is kept whole or left out, never halved.
    const QString faces = QString(ReleaseNotesBody::kMostBlockCharacters - 1, u'a') + QStringLiteral("😀😀");
    const QString shownFaces = ReleaseNotesBody::shownBlocks(faces).blocks.first().text;
    EXPECT_FALSE(shownFaces.at(shownFaces.size() - 2).isHighSurrogate()) << "no half pair before the ellipsis";
}

TEST(ReleaseNotesLimits, OrdinaryNotesAreDrawnWhole) {
    const QString notes = NotesOfAnySize::mixed(2'000);
    const ReleaseNotesBody::Shown shown = ReleaseNotesBody::shownBlocks(notes);
    EXPECT_FALSE(shown.cut);
    EXPECT_EQ(shown.blocks, ReleaseNotesBody::blocks(notes));
    const ReleaseNotesBody body(notes, kPage);
    EXPECT_EQ(body.findChild<QWidget*>(QStringLiteral("notesRest")), nullptr);
}

// Without a page to lead to, the column says it goes on.
TEST(ReleaseNotesLimits, WithoutAPageTheRestIsSaidInWords) {
    const ReleaseNotesBody body(NotesOfAnySize::listItems(1'000));
    const auto* rest = body.findChild<QWidget*>(QStringLiteral("notesRest"));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(qobject_cast<const ReleaseNotesLine*>(rest), nullptr);
}

}  // namespace
