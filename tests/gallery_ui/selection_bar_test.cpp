/*
 * Drives the gallery's selection through the controller and the bar's own buttons, and checks what
 * the bar then shows. Each test starts from three captures on disk that the gallery has listed,
 * then opens the screen and turns selecting on before it reaches for the bar. A selection can
 * outlive the files it names, so one test deletes a selected file, and another checks that the
 * delete button asks before anything goes.
 */
#include "gallery_fixture.h"

#include "core/time_scale.h"
#include "gallery_ui/selection_bar.h"
#include "library/gallery.h"
#include "support/spin_until.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class SelectionBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stamps rise with the number, so Orlune-3 is the newest and newest first means paths
        // 2, 1, 0.
        for (int i = 1; i <= 3; ++i)
            paths.append(GalleryFixture::writeCapture(QStringLiteral("Orlune-%1.jpg").arg(i), 1'700'000'000 + i));
        ASSERT_TRUE(fixture.refreshTo(3));
    }
    // Clicks take the gallery's own item, so it is looked up by path after the refresh; a path
    // that is not listed gives a default item.
    GalleryItem listed(const QString& path) const {
        for (const GalleryItem& item : fixture.shell.gallery.items())
            if (item.url == path) return item;
        return {};
    }
    struct Look {
        QString count;
        bool selectAll, remove, share;
    };
    static Look look(const SelectionBar& bar) {
        return {bar.countLabel()->text(), bar.selectAllButton()->isEnabled(), bar.deleteButton()->isEnabled(),
                bar.shareButton()->isEnabled()};
    }

    // Declared before the fixture, so the shortened time scale is in force while the fixture is
    // built and until it is destroyed.
    ScopedTimeScale fast{0.01};
    GalleryFixture fixture;
    QStringList paths;
};

TEST_F(SelectionBarTest, FollowsTheSelection) {
    GalleryScreen& tab = fixture.open();
    const QWidget* slot = fixture.part<QWidget>(QStringLiteral("selectionBar"));
    EXPECT_TRUE(slot == nullptr || !slot->isVisible()) << "no bar before selecting";
    tab.controller().toggleSelecting();
    ASSERT_NE(fixture.part<SelectionBar>(), nullptr);
    SelectionBar& bar = *fixture.part<SelectionBar>();
    EXPECT_TRUE(bar.isVisible());

    const struct {
        const char* step;
        std::function<void()> act;
        Look expected;
    } table[] = {
        {"none selected", [] {}, {"Select captures", true, false, false}},
        {"some", [&] { tab.controller().click(listed(paths.at(0))); tab.controller().click(listed(paths.at(1))); }, {"2 selected", true, true, true}},
        {"all", [&] { bar.selectAllButton()->click(); }, {"3 selected", false, true, true}},
        {"one out again", [&] { tab.controller().click(listed(paths.at(2))); }, {"2 selected", true, true, true}},
    };
    // The rows build on one another, so their order matters: none, then two clicked, then all
    // three, then a click on a selected capture takes it out again and leaves two.
    for (const auto& row : table) {
        row.act();
        const Look shown = look(bar);
        EXPECT_EQ(shown.count, row.expected.count) << row.step;
        EXPECT_EQ(shown.selectAll, row.expected.selectAll) << row.step;
        EXPECT_EQ(shown.remove, row.expected.remove) << row.step;
        EXPECT_EQ(shown.share, row.expected.share) << row.step;
    }
}

TEST_F(SelectionBarTest, StaleIdsCountButAreNotShared) {
    GalleryScreen& tab = fixture.open();
    tab.controller().toggleSelecting();
    tab.controller().selectAll();
    // The file goes after it was selected: the refresh lists two captures while three stay
    // selected, so the label's count and selectedFiles differ, 3 against 2.
    QFile::remove(paths.at(1));
    ASSERT_TRUE(fixture.refreshTo(2));
    SelectionBar& bar = *fixture.part<SelectionBar>();
    EXPECT_EQ(bar.countLabel()->text(), "3 selected") << "the gone file's identity still counts";
    EXPECT_TRUE(bar.selectAllButton()->isEnabled()) << "3 selected of 2 listed";
    EXPECT_EQ(tab.controller().selectedFiles(), (QStringList{paths.at(2), paths.at(0)})) << "newest first, listed files only";
}

TEST_F(SelectionBarTest, DeleteOnlyOpensTheBulkDialog) {
    GalleryScreen& tab = fixture.open();
    tab.controller().toggleSelecting();
    tab.controller().selectAll();
    fixture.part<SelectionBar>()->deleteButton()->click();
    // The click returns with the question still open, so the box can be looked for among the
    // visible top-level widgets. It is rejected at the end, which closes it without deleting.
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete these captures?");
    EXPECT_EQ(tab.controller().selection().size(), 3) << "nothing else changed";
    EXPECT_EQ(fixture.shell.gallery.items().size(), 3);
    box->reject();
}

}  // namespace
