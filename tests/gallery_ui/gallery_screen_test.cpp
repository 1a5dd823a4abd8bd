/*
 * Exercises the gallery tab as a user meets it: what is featured, selection, layouts, scrolling,
 * messages, menus and the sheets it opens. Tests that need captures call writeThree() and then
 * open a tab; the rest write their own or start with none. Input goes through the controller or
 * through real clicks on widgets, and results are read from both sides. Changes made on disk, and
 * layout after a resize, arrive through the event loop, so those steps wait with spinUntil()
 * before anything is compared.
 */
#include "gallery_fixture.h"

#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "gallery_ui/capture_cells.h"
#include "gallery_ui/capture_list_model.h"
#include "gallery_ui/capture_shelf_view.h"
#include "gallery_ui/hero_card.h"
#include "gallery_ui/layout_toggle.h"
#include "gallery_ui/shelf_picker.h"
#include "media/movies/movie_player.h"
#include "services/transcription/transcript_sheet.h"
#include "services/transcription/transcription.h"
#include "support/hand_edited_setting.h"
#include "support/spin_until.h"
#include "support/widget_pictures.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/video_player_widget.h"
#include "ui/painting/palette.h"

#include <QAbstractButton>
#include <QAction>
#include <QLayout>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// No item gives an empty name, so a comparison with a file name fails with a readable message
// instead of reading a value that is not there.
QString nameOf(const std::optional<GalleryItem>& item) { return item ? QFileInfo(item->url).fileName() : QString(); }

// A separator becomes a dash in the list, so its place in the menu is compared along with the
// titles.
QStringList menuTitles(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions()) titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

// The tab has been laid out in its window: the scroll area's content as wide
// as its viewport, the column's layout over the whole column and the strip
// as wide as the layout gives it.
bool laidOut(const GalleryScreen& tab) {
    // Every size is compared with its container and none with a fixed number, so the check serves
    // any window width. Until it holds, cell positions may still belong to an earlier width.
    const QWidget* content = tab.scrollArea()->widget();
    const QWidget* column = tab.shelfView()->parentWidget();
    return content->width() == tab.scrollArea()->viewport()->width() && column->layout()->geometry() == column->rect() &&
           tab.shelfView()->width() == column->layout()->contentsRect().width();
}

// The C locale fixes how sizes and dates are written, so texts such as "1.2 MB" can be compared
// literally. No captures are written in SetUp(), because some tests need the empty tab.
class GalleryTab : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Three captures: a photo, a HEIF photo and, newest, a movie.
    void writeThree() {
        // Rising times give the list its order, newest first: the movie at 0, the HEIF photo at 1,
        // the JPEG at 2.
        photo = GalleryFixture::writeCapture(QStringLiteral("Orlune-100.jpg"), 1'700'000'100);
        heif = GalleryFixture::writeCapture(QStringLiteral("Orlune-200.heic"), 1'700'000'200);
        movie = GalleryFixture::writeCapture(QStringLiteral("Orlune-300.mov"), 1'700'000'300);
        ASSERT_FALSE(photo.isEmpty());
        ASSERT_FALSE(heif.isEmpty());
        ASSERT_FALSE(movie.isEmpty());
        ASSERT_TRUE(fixture.refreshTo(3));
    }
    GalleryItem listed(const QString& path) const {
        for (const GalleryItem& item : fixture.shell.gallery.items())
            if (item.url == path) return item;
        return {};
    }

    GalleryFixture fixture;
    QString photo, heif, movie;
    ScopedTimeScale fast{0.01};
};

TEST_F(GalleryTab, TheFeaturedCaptureFollowsTheList) {
    writeThree();
    GalleryScreen& tab = fixture.open();
    EXPECT_EQ(nameOf(tab.controller().featured()), "Orlune-300.mov") << "the first show features the newest";
    // Featuring a movie does not open it: the player stays empty and the hero has no video view
    // until the play button is clicked.
    EXPECT_EQ(tab.controller().player().state(), MoviePlayer::State::empty) << "a featured movie shows its still";
    EXPECT_TRUE(tab.controller().player().isPipelineNull());
    EXPECT_EQ(tab.hero()->videoView(), nullptr) << "no player view before a play";
    EXPECT_NE(tab.hero()->photoShowing(), HeroCard::PhotoShowing::none);
    ASSERT_TRUE(tab.hero()->playButton()->isVisible());

    tab.hero()->playButton()->click();
    EXPECT_EQ(tab.controller().player().path(), movie) << "the play button opens the player";
    EXPECT_EQ(tab.controller().player().state(), MoviePlayer::State::playing);
    ASSERT_NE(tab.hero()->videoView(), nullptr);
    EXPECT_TRUE(tab.hero()->videoView()->isVisible());
    EXPECT_FALSE(tab.hero()->playButton()->isVisible());
    EXPECT_EQ(tab.hero()->photoShowing(), HeroCard::PhotoShowing::none);

    QFile::remove(movie);  // from outside: the folder watch notices
    // Two captures are left once the removal has been noticed; the featured one is read only after
    // that.
    ASSERT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().size() == 2; }));
    EXPECT_EQ(nameOf(tab.controller().featured()), "Orlune-200.heic") << "the newest remaining";
    EXPECT_EQ(tab.controller().player().state(), MoviePlayer::State::empty) << "another featured capture closes the player";
    EXPECT_TRUE(tab.controller().player().isPipelineNull());
    // The view made for the first play is kept and hidden, unlike before that play, when there was
    // none.
    EXPECT_FALSE(tab.hero()->videoView()->isVisible());
    EXPECT_FALSE(tab.hero()->playButton()->isVisible()) << "a photo has no play button";

    const GalleryItem before = *tab.controller().featured();
    // At 050 the HEIF photo is older than the JPEG at 100, so it moves from first to last. Its
    // move to the end is the sign that the refresh has come through.
    GalleryFixture::touch(heif, 1'700'000'050);  // now the oldest, still listed
    fixture.shell.gallery.refresh();
    ASSERT_TRUE(spinUntil([&] { return QFileInfo(fixture.shell.gallery.items().last().url).fileName() == "Orlune-200.heic"; }));
    // The value taken before the touch is compared whole, so the featured item is not replaced by
    // the newly scanned one.
    EXPECT_EQ(tab.controller().featured(), before) << "touching it keeps the featured value as it was";

    GalleryFixture::writeCapture(QStringLiteral("Orlune-400.jpg"), 1'700'000'400);
    // Three again: the JPEG, the HEIF photo and the new capture, which is the newest and still is
    // not featured.
    ASSERT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().size() == 3; }));
    EXPECT_EQ(nameOf(tab.controller().featured()), "Orlune-200.heic") << "a new capture does not take over";

    for (const GalleryItem& item : fixture.shell.gallery.items()) QFile::remove(item.url);
    ASSERT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().isEmpty(); }));
    EXPECT_FALSE(tab.controller().featured().has_value());
    EXPECT_TRUE(tab.showsEmptyState());
    EXPECT_FALSE(tab.hero()->isVisible());
    EXPECT_EQ(tab.controller().player().state(), MoviePlayer::State::empty);
}

// With nothing captured, the note under "No captures yet" shows whole,
// wrapped over as many lines as it needs, on a narrow window and a wide one.
// The scheme can arrive after the tab was built (a session restored on the
// gallery, a theme switched while it shows): the featured capture's date and
// size follow it.
TEST_F(GalleryTab, TheFeaturedDateAndSizeFollowTheScheme) {
    writeThree();
    GalleryScreen& tab = fixture.open();
    // The shell starts light, so the first pass is already a switch, and the three together cover
    // both directions.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
        Palette::applyColorScheme(tab.window(), scheme);
        EXPECT_EQ(tab.hero()->dateLabel()->palette().color(QPalette::WindowText), Palette::chrome().resolved(scheme))
            << int(scheme);
        EXPECT_EQ(tab.hero()->sizeLabel()->palette().color(QPalette::WindowText), Palette::dim().resolved(scheme))
            << int(scheme);
    }
}

TEST_F(GalleryTab, TheEmptyNoteShowsWhole) {
    for (const int width : {420, 900}) {
        SCOPED_TRACE(width);
        GalleryScreen& tab = fixture.open({}, width);
        ASSERT_TRUE(tab.showsEmptyState());
        const QLabel* note = tab.findChild<QLabel*>(QStringLiteral("emptyNote"));
        ASSERT_NE(note, nullptr);
        // Lets the pending layout run before the note is measured.
        QCoreApplication::processEvents();
        // The page's margins are 18 points a side.
        EXPECT_EQ(note->width(), std::min(300, note->parentWidget()->width() - 36)) << "the note takes its full width";
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the note's last lines are cut";
        EXPECT_GE(note->height(), 2 * note->fontMetrics().lineSpacing()) << "the note is on one line";
        // Centres are whole numbers, so an odd width can put them one apart.
        EXPECT_NEAR(note->geometry().center().x(), note->parentWidget()->width() / 2, 1);
        EXPECT_TRUE(keepWidgetPicture(tab, QStringLiteral("gallery"), QStringLiteral("empty-%1.png").arg(width)));
        fixture.close();
    }
}

TEST_F(GalleryTab, ARevisitStartsAfresh) {
    writeThree();
    GalleryScreen& first = fixture.open();
    // Featured capture, shelf and selection mode are all moved off their starting values, so the
    // second tab shows whether any of it was carried over.
    first.controller().click(listed(photo));
    first.controller().chooseShelf(GalleryShelf::deleted());
    first.controller().toggleSelecting();
    first.hide();
    EXPECT_EQ(first.controller().player().state(), MoviePlayer::State::empty) << "leaving empties the player";

    // Opening destroys the first tab, so first must not be used from here on.
    GalleryScreen& again = fixture.open();
    EXPECT_EQ(nameOf(again.controller().featured()), "Orlune-300.mov");
    EXPECT_EQ(again.controller().shelf(), GalleryShelf::captures());
    EXPECT_TRUE(again.controller().selection().isEmpty());
    EXPECT_FALSE(again.controller().selecting());
    EXPECT_EQ(again.sheetDialog(), nullptr);
}

TEST_F(GalleryTab, ClicksFeatureOrSelect) {
    writeThree();
    GalleryScreen& tab = fixture.open();
    const GalleryItem item = listed(photo);
    tab.controller().click(item);
    EXPECT_EQ(tab.controller().featured(), item);

    tab.controller().toggleSelecting();
    EXPECT_EQ(fixture.part<QAbstractButton>(QStringLiteral("selectButton"))->text(), "Done");
    EXPECT_TRUE(fixture.part<QWidget>(QStringLiteral("selectionBar"))->isVisible());
    const GalleryItem other = listed(heif);
    tab.controller().click(other);
    // The selection is a set of file paths, not of rows, so it does not depend on the order of the
    // list.
    EXPECT_EQ(tab.controller().selection(), QSet<QString>{other.url});
    tab.controller().click(other);
    EXPECT_TRUE(tab.controller().selection().isEmpty()) << "two clicks restore the selection";
    EXPECT_EQ(tab.controller().featured(), item) << "selection mode never features";

    // A real click on the first tile (the newest) toggles it too.
    CaptureShelfView* view = tab.shelfView();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(0).center());
    EXPECT_EQ(tab.controller().selection(), QSet<QString>{movie});

    tab.controller().toggleSelecting();  // Done
    EXPECT_FALSE(tab.controller().selecting());
    EXPECT_TRUE(tab.controller().selection().isEmpty());

    tab.controller().toggleSelecting();
    tab.controller().selectAll();
    EXPECT_EQ(tab.controller().selection().size(), 3);
    tab.controller().chooseShelf(GalleryShelf::deleted());
    EXPECT_FALSE(tab.controller().selecting()) << "a shelf switch ends selection mode";
    EXPECT_TRUE(tab.controller().selection().isEmpty());
}

TEST_F(GalleryTab, ARefreshKeepsRowsMarksAndSelectedIds) {
    writeThree();
    GalleryScreen& tab = fixture.open();
    // Both spies watch the model from before the removal, to show that the refresh takes out a
    // single row and leaves the others in place.
    QSignalSpy resets(&tab.controller().captures(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(&tab.controller().captures(), &QAbstractItemModel::rowsRemoved);
    tab.controller().toggleSelecting();
    tab.controller().click(listed(photo));
    QFile::remove(photo);
    ASSERT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().size() == 2; }));
    EXPECT_EQ(tab.controller().captures().rowCount(), 2);
    EXPECT_EQ(removed.count(), 1) << "one row removed";
    EXPECT_EQ(resets.count(), 0) << "never a reset";
    // The path stays selected although its row is gone, so a selection can be larger than what the
    // list shows.
    EXPECT_TRUE(tab.controller().selection().contains(photo)) << "the id stays until selection mode ends";
}

TEST_F(GalleryTab, TheLayoutSettingChoosesGridOrList) {
    writeThree();
    EXPECT_EQ(fixture.shell.preferences.galleryLayout(), GalleryLayout::grid);
    GalleryScreen& tab = fixture.open();
    EXPECT_EQ(fixture.part<LayoutToggle>()->litSegment(), 0);
    // The chips stand in the order of the segments: 0 is the grid, 1 the list.
    QTest::mouseClick(fixture.part<LayoutToggle>()->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(tab.shelfView()->layoutMode(), CaptureShelfView::Layout::list);

    // The choice is stored: another store of the same file and a new tab see it.
    AppPreferences other(fixture.shell.desktop);
    EXPECT_EQ(other.galleryLayout(), GalleryLayout::list);
    GalleryScreen& again = fixture.open();
    EXPECT_EQ(again.shelfView()->layoutMode(), CaptureShelfView::Layout::list);
    EXPECT_EQ(fixture.part<LayoutToggle>()->litSegment(), 1);

    // Writes the stored value without going through the preferences, so they emit nothing; the
    // signal is sent by hand on the next line to make the tab read it again.
    editSettingByHand(QStringLiteral("galleryLayout"), QStringLiteral("mosaic"));
    Q_EMIT fixture.shell.preferences.galleryLayoutChanged(fixture.shell.preferences.galleryLayout());
    EXPECT_EQ(again.shelfView()->layoutMode(), CaptureShelfView::Layout::list) << "an unknown value shows the list";
    EXPECT_EQ(fixture.part<LayoutToggle>()->litSegment(), -1) << "…with neither segment lit";
}

TEST_F(GalleryTab, TheGridHasFourColumnsAtAnyWidth) {
    // Six captures fill one row of four and put two in a second, enough to check where a row ends
    // and the next begins.
    for (int i = 0; i < 6; ++i)
        GalleryFixture::writeCapture(QStringLiteral("Orlune-%1.jpg").arg(i), 1'700'000'000 + i);
    ASSERT_TRUE(fixture.refreshTo(6));
    for (const int width : {600, 1200}) {
        GalleryScreen& tab = fixture.open({}, width);
        CaptureShelfView* view = tab.shelfView();
        ASSERT_TRUE(spinUntil([&] { return laidOut(tab); })) << width;
        EXPECT_EQ(view->columnCount(), 4);
        EXPECT_EQ(view->cellRect(3).top(), view->cellRect(0).top()) << width;
        EXPECT_GT(view->cellRect(4).top(), view->cellRect(0).bottom()) << width;
        EXPECT_EQ(view->cellRect(4).left(), view->cellRect(0).left()) << width;
        // Four cells and three gaps of 12 make up the width: a view 564 wide gives (564 - 36) / 4
        // = 132 a cell. Rounding to whole pixels can lose up to 3, hence the tolerance of 4.
        EXPECT_NEAR(view->cellRect(0).width() * 4 + 3 * 12, view->width(), 4) << width;
        EXPECT_TRUE(spinUntil([&] { return view->height() == view->heightForWidth(view->width()); }))
            << "the view is as tall as its two rows: " << view->height();
        EXPECT_GE(view->height(), view->cellRect(5).bottom());
        const QRect tile = view->cellRect(0);
        // The 5 comes off the width before the ratio is applied and is added to the height again:
        // a tile 132 wide gives 127 * 3 / 4 + 5 = 100.25, so about 100 high.
        EXPECT_NEAR((tile.width() - 5) * 3.0 / 4.0 + 5, tile.height(), 1.5) << "4:3 pictures";
    }
}

TEST_F(GalleryTab, OnlyTilesOnScreenArePaintedAndAskedFor) {
    // Eighty captures in four columns make 20 rows, far more than a window 600 high can show. The
    // limit of 40 below stands for ten rows.
    for (int i = 0; i < 80; ++i)
        GalleryFixture::writeCapture(QStringLiteral("Orlune-%1.jpg").arg(1000 + i), 1'700'000'000 + i);
    ASSERT_TRUE(fixture.refreshTo(80));
    GalleryScreen& tab = fixture.open({}, 900);
    fixture.window->resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.window.get())) << "nothing is painted before";
    CaptureShelfView* view = tab.shelfView();
    // The window was opened 800 high and then made smaller, so the tab has to reach 600 and the
    // strip its full height before any position is taken.
    ASSERT_TRUE(spinUntil([&] {
        return tab.height() == 600 && laidOut(tab) && view->height() == view->heightForWidth(view->width());
    })) << "the strip is as tall as its rows";
    // Scrolled so the strip's tiles fill the window.
    QWidget* content = tab.scrollArea()->widget();
    QScrollBar* bar = tab.scrollArea()->verticalScrollBar();
    // Where the strip begins inside the scrolled content, and so the scroll value that brings its
    // first row to the top of the window.
    const int strip = view->mapTo(content, QPoint(0, 0)).y();
    // A scroll bar cuts a value down to its maximum, so the content has to be tall enough before
    // the value is set.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() >= strip; })) << "the content is as tall as the strip";
    bar->setValue(strip);
    ASSERT_EQ(bar->value(), strip);
    ASSERT_TRUE(spinUntil([&] { return content->y() == -bar->value(); })) << "the strip scrolled into the window";
    // repaint() draws at once, so lastPainted() tells of the scrolled position and not of an
    // earlier paint.
    tab.shelfView()->repaint();
    const QList<int> painted = tab.shelfView()->lastPainted();
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_LT(painted.size(), 40) << "the rows below the window are not painted";
    // A picture that is stored, on its way or failed has been asked for, whichever came of it.
    // Requests made before the scrolling count too.
    int asked = 0;
    for (const GalleryItem& item : fixture.shell.gallery.items())
        if (fixture.shell.thumbnails.contains(item.url) || fixture.shell.thumbnails.isLoading(item.url) ||
            fixture.shell.thumbnails.isFailed(item.url))
            ++asked;
    EXPECT_LT(asked, 40) << "nor are their thumbnails asked for";
}

TEST_F(GalleryTab, TheMessageClearsAfterSixSecondsAndOnLeaving) {
    writeThree();
    GalleryScreen& tab = fixture.open();
    tab.controller().setExportMessage(QStringLiteral("first"));
    ASSERT_NE(fixture.part<QLabel>(QStringLiteral("exportMessage")), nullptr);
    EXPECT_TRUE(spinUntil([&] { return fixture.part<QLabel>(QStringLiteral("exportMessage"))->isVisible(); }));
    // Set while the first message is still up: the label has to take the new text, not keep the
    // old one.
    tab.controller().setExportMessage(QStringLiteral("second"));
    EXPECT_EQ(fixture.part<QLabel>(QStringLiteral("exportMessage"))->text(), "second");
    ASSERT_TRUE(spinUntil([&] { return !tab.controller().exportMessage(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(fixture.part<QLabel>(QStringLiteral("exportMessage"))->isVisible());

    {
        // Back at full speed, the message's own time cannot run out between these lines, so it is
        // hiding the tab that clears it.
        ScopedTimeScale slow(1);
        tab.controller().setExportMessage(QStringLiteral("third"));
        tab.hide();
        EXPECT_FALSE(tab.controller().exportMessage().has_value()) << "leaving clears it at once";
    }
}

TEST_F(GalleryTab, MenusAndSizeLabels) {
    writeThree();
    GalleryScreen& tab = fixture.open();
    // Made without a parent, so the test owns the menu and has to delete it.
    std::unique_ptr<QMenu> photoMenu(tab.menuFor(listed(photo), nullptr));
    EXPECT_EQ(menuTitles(photoMenu.get()),
              (QStringList{"Edit", "Share…", "Show in Folder", "—", "Delete…"}));
    std::unique_ptr<QMenu> movieMenu(tab.menuFor(listed(movie), nullptr));
    EXPECT_EQ(menuTitles(movieMenu.get()),
              (QStringList{"Edit", "Transcribe…", "Share…", "Show in Folder", "—", "Delete…"}));

    // A photo cannot be transcribed, so this fails at once and leaves a state other than idle.
    // Only then does the menu action below show that it resets the transcription.
    tab.controller().transcription().transcribe(listed(photo));
    ASSERT_EQ(tab.controller().transcription().state().kind(), Transcription::State::Kind::failed);
    // Position 1 is Transcribe in the movie's menu, as the list above confirms; in the photo's
    // menu the same position is Share.
    movieMenu->actions().at(1)->trigger();
    EXPECT_EQ(tab.controller().transcription().state(), Transcription::State::idle()) << "Transcribe resets the transcription";
    EXPECT_EQ(nameOf(tab.controller().transcribing()), "Orlune-300.mov");
    ASSERT_NE(tab.sheetDialog(), nullptr);
    tab.sheetDialog()->reject();
    EXPECT_FALSE(tab.controller().transcribing().has_value());

    const struct {
        bool isVideo;
        qint64 bytes;
        // Sizes step by 1000: 999 is still written in bytes, and 1'234'567 becomes 1.2 MB. Zero
        // keeps its unit.
        const char* label;
    } sizes[] = {{false, 0, "Photo · 0 bytes"}, {true, 1'234'567, "Video · 1.2 MB"}, {false, 999, "Photo · 999 bytes"}};
    for (const auto& row : sizes) {
        GalleryItem item;
        item.isVideo = row.isVideo;
        item.bytes = row.bytes;
        EXPECT_EQ(CaptureCells::sizeLabel(item), QString::fromUtf8(row.label));
    }
    EXPECT_EQ(tab.hero()->sizeLabel()->text(), CaptureCells::sizeLabel(listed(movie)));
    QStringList actions;
    for (QAbstractButton* button : tab.hero()->actions()) actions.append(button->text());
    // The hero shows the movie here, yet its row of buttons has no Transcribe; that is offered in
    // the menu.
    EXPECT_EQ(actions, (QStringList{"Edit", "Share", "Folder", "Delete"}));
}

TEST_F(GalleryTab, RenamingFromTheTranscriptClosesTheSheet) {
    writeThree();
    GalleryScreen& tab = fixture.open();
    tab.controller().transcribe(listed(movie));
    auto* sheet = qobject_cast<TranscriptSheet*>(tab.sheetDialog());
    ASSERT_NE(sheet, nullptr);
    // Becomes null when the sheet is deleted, so the wait below is met whether the closed sheet is
    // destroyed or only hidden.
    QPointer<QDialog> watched(sheet);
    // Sent from the sheet as if the user had accepted a name. The controller has to stop
    // transcribing at once, while the sheet may take some time to go.
    Q_EMIT sheet->renameRequested(QStringLiteral("Beach walk"));
    EXPECT_FALSE(tab.controller().transcribing().has_value());
    EXPECT_TRUE(spinUntil([&] { return !watched || !watched->isVisible(); }));
    EXPECT_FALSE(QFileInfo::exists(movie)) << "the clip was renamed";
}

TEST_F(GalleryTab, EditOpensTheEditorSheet) {
    writeThree();
    QList<GalleryItem> made;
    GalleryScreen::Options options;
    // Replaces the real editor with a bare dialog and notes which item it was made for, so the
    // test sees the tab's handling of the sheet alone. The dialog gets the parent it was handed,
    // which then owns it.
    options.editor = [&made](const GalleryItem& item, QWidget* parent) -> QDialog* {
        made.append(item);
        return new QDialog(parent);
    };
    GalleryScreen& tab = fixture.open(std::move(options));
    // Action 0 of the hero is Edit, and with nothing clicked before, it applies to the newest
    // capture, the movie.
    tab.hero()->actions().at(0)->click();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().url, movie);
    EXPECT_EQ(tab.controller().editing(), made.first());
    ASSERT_NE(tab.sheetDialog(), nullptr);
    EXPECT_EQ(tab.sheetDialog()->windowModality(), Qt::WindowModal);
    // Dismissing the sheet also has to end the editing state in the controller.
    tab.sheetDialog()->reject();
    EXPECT_FALSE(tab.controller().editing().has_value());
}

}  // namespace
