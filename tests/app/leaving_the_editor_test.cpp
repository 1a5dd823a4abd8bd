/*
 * Checks that edits open in the gallery's editor are not lost when the user goes elsewhere. The
 * fixture saves a picture in the captures folder, shows the gallery and opens the editor on that
 * picture. Two tests then leave through a posted command or a tab change and watch the tab, the
 * question and the editor; the last changes the editor's state directly and asks its controller
 * what counts as unsaved. Screens and dialogs are looked up through the view on each use, since
 * they can go away while events run, and such changes are waited for with spinUntil.
 */
#include "app/root_view.h"
#include "core/app_commands.h"
#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "editor_ui/discard_edits_question.h"
#include "editor_ui/editor_controller.h"
#include "editor_ui/editor_screen.h"
#include "editor_ui/editor_state.h"
#include "gallery_ui/gallery_controller.h"
#include "gallery_ui/gallery_screen.h"
#include "shell_models.h"
#include "support/spin_until.h"
#include "ui/controls/capsule_button.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Tab = RootView::Tab;

// The window on the gallery with the editor open on a photo.
class LeavingTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("Orlune-edit.jpg"));
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        // The picture has to be on disk before the gallery is refreshed below, or there would be
        // no item to edit.
        ASSERT_TRUE(picture.save(path, "JPEG"));
        models_.preferences.setHasOnboarded(true);
        view_ = std::make_unique<RootView>(models_.rootViewModels(), Tab::gallery);
        view_->resize(1020, 800);
        view_->show();
        models_.gallery.refresh();
        ASSERT_TRUE(spinUntil([this] { return !models_.gallery.items().isEmpty(); }));
        gallery()->controller().edit(models_.gallery.items().front());
        // Waits for the preview and not just for the sheet, so that a test starts with the photo
        // loaded in the editor.
        ASSERT_TRUE(spinUntil([this] { return editor() && editor()->controller().state().preview(); }));
    }

    // The view goes first, so no screen is still showing the picture when its folder is removed.
    // Removing the whole folder leaves the next test with only the picture it saves itself.
    void TearDown() override {
        view_.reset();
        QDir(CaptureFileNaming::outputDirectory()).removeRecursively();
    }

    GalleryScreen* gallery() const { return qobject_cast<GalleryScreen*>(view_->tabScreen()); }
    // Null when another tab is on show, when no sheet is open and when the sheet is not an editor,
    // so it also serves as the test for an open editor.
    EditorScreen* editor() const {
        GalleryScreen* screen = gallery();
        return screen ? qobject_cast<EditorScreen*>(screen->sheetDialog()) : nullptr;
    }
    // The question on show, if any.
    DiscardEditsQuestion* question() const {
        // A question that was answered may stay a child of the editor for a while, so only a
        // visible one counts. The editor must be open when this is called.
        for (auto* asked : editor()->findChildren<DiscardEditsQuestion*>())
            if (asked->isVisible()) return asked;
        return nullptr;
    }
    void brighten() {
        ImageAdjustments brighter;
        brighter.exposure = 0.5f;
        editor()->controller().state().setAdjustments(brighter);
    }

    // Declared first, so the scale is in force before the models and the view are made and until
    // both are destroyed.
    ScopedTimeScale instant_{0};
    ShellModels models_;
    std::unique_ptr<RootView> view_;
};

TEST_F(LeavingTheEditor, AnEditorWithoutEditsGoesWithoutAQuestion) {
    models_.commands.post(AppNotification::tamselOpenSettings);
    // An open question would hold the tab on the gallery, as the next test shows, so arriving at
    // the settings without a click is proof enough that none was asked.
    EXPECT_TRUE(spinUntil([this] { return view_->tab() == Tab::settings; }));
}

TEST_F(LeavingTheEditor, UnsavedEditsAreKeptUnlessTheUserDiscardsThem) {
    brighten();
    ASSERT_TRUE(editor()->controller().hasUnsavedEdits());

    // Settings… from the tray, then Keep Editing: nothing changes.
    models_.commands.post(AppNotification::tamselOpenSettings);
    ASSERT_TRUE(spinUntil([this] { return question() != nullptr; }));
    EXPECT_EQ(view_->tab(), Tab::gallery);
    view_->setTab(Tab::screen);  // another route while the question is open
    question()->keepButton()->click();
    ASSERT_TRUE(spinUntil([this] { return question() == nullptr; }));
    // Gives a tab change that was still queued the chance to run; without it the next check could
    // pass too early. Neither the settings nor the screen tab asked for above may open after Keep
    // Editing.
    QApplication::processEvents();
    EXPECT_EQ(view_->tab(), Tab::gallery);
    ASSERT_NE(editor(), nullptr);
    // 0.5 has an exact binary form, so comparing the floats with equality is sound here.
    EXPECT_EQ(editor()->controller().state().adjustments().exposure, 0.5f);

    // Again, and Discard: the settings tab opens.
    models_.commands.post(AppNotification::tamselOpenSettings);
    ASSERT_TRUE(spinUntil([this] { return question() != nullptr; }));
    question()->discardButton()->click();
    EXPECT_TRUE(spinUntil([this] { return view_->tab() == Tab::settings; }));
}

// What counts as unsaved: a changed recipe, a trim, a cleaned sound; not
// once the save has begun.
TEST_F(LeavingTheEditor, OnlyRealUnsavedWorkCounts) {
    EditorController& controller = editor()->controller();
    EditorState& state = controller.state();
    EXPECT_FALSE(controller.hasUnsavedEdits());
    state.setCleanedURL(QStringLiteral("/captures/cleaned.mov"));
    EXPECT_TRUE(controller.hasUnsavedEdits());
    state.setCleanedURL(std::nullopt);
    state.setDuration(10);
    // With a duration of 10, an end at 10 and a start at 0 nothing is cut, so a trim end that is
    // merely set is no edit. Moving the start to 1 leaves 9 of the 10 and counts.
    state.setTrimEnd(10);
    EXPECT_FALSE(controller.hasUnsavedEdits()) << "the whole clip kept";
    state.setTrimStart(1);
    EXPECT_TRUE(controller.hasUnsavedEdits()) << "trimmed";
    state.setTrimStart(0);
    // The trim was undone just before, so the exposure is the only unsaved change when the save
    // begins.
    brighten();
    controller.save();
    // Asked straight after save() with no events run in between, so the edits stop counting when
    // the save starts and not when it ends.
    EXPECT_FALSE(controller.hasUnsavedEdits()) << "being saved";
}

}  // namespace
