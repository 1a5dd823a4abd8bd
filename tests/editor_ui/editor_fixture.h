#pragma once

#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "editor_ui/editor_controller.h"
#include "editor_ui/editor_screen.h"
#include "editor_ui/editor_state.h"
#include "fake_editing.h"
#include "support/spin_until.h"

#include <QPointer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

// One editor window over stand-in engines, shown offscreen with every
// animation landing at once.
class EditorFixture : public ::testing::Test {
protected:
    static GalleryItem photoItem() { return {QStringLiteral("/captures/Orlune-100.jpg"), {}, false, 1}; }
    static GalleryItem clipItem() { return {QStringLiteral("/captures/Orlune-100.mov"), {}, true, 1}; }

    EditorScreen& open(const GalleryItem& item) {
        screen_ = new EditorScreen(item, state_, FakeEditing::engines(fake_));
        screen_->setAttribute(Qt::WA_DeleteOnClose);
        screen_->show();
        return *screen_;
    }

    // Opens a photo and waits for its first preview (or its failure).
    EditorScreen& openPhoto() {
        EditorScreen& screen = open(photoItem());
        settle();
        return screen;
    }

    // Opens a clip and waits until it has been probed.
    EditorScreen& openClip() {
        EditorScreen& screen = open(clipItem());
        EXPECT_TRUE(spinUntil([&] { return screen.editorState().hasAudio().has_value(); }));
        settle();
        return screen;
    }

    // Whether the window has closed and been deleted, as its hosts do.
    bool gone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen_.isNull();
    }

    // Lets every render finish and land.
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }

    void TearDown() override {
        fake_->gate.release(100);
        settle();
        delete screen_.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScopedTimeScale time_{0};
    OrluneState state_;
    std::shared_ptr<FakeEditing> fake_ = FakeEditing::make();
    QPointer<EditorScreen> screen_;
};
