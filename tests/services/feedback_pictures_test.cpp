// Pictures of the transcript sheet, the report form and the toast, kept for
// a person to look at, each checked not blank.
#include "services/backend/backend_client.h"
#include "services/problem_reports/feedback_sheet.h"
#include "services/problem_reports/feedback_store.h"
#include "services/problem_reports/thank_you_toast.h"
#include "services/transcription/transcript_sheet.h"
#include "services/transcription/transcription.h"
#include "support/picture_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// Puts four widgets into a chosen state by hand, through an emitted signal, filled fields or
// counted ticks, and passes a grab of each to keepPicture. No server takes part. pictureOf shows
// the widget, fits it to its content and runs the pending events before grabbing, so that layout
// work queued by show() is done when the image is taken.
QImage pictureOf(QWidget& widget) {
    widget.show();
    widget.adjustSize();
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

TEST(FeedbackPictures, TheSheetsAndTheToast) {
    BackendClient client;
    Transcription transcription(client);

    TranscriptSheet idle(GalleryItem{QStringLiteral("/clips/Orlune-2026-12-16 at 21.30.00.mov"), {}, true, 1},
                         transcription, client, {});
    EXPECT_TRUE(keepPicture(pictureOf(idle), QStringLiteral("feedback"), QStringLiteral("transcript-idle.png")));

    TranscriptSheet done(GalleryItem{QStringLiteral("/clips/Orlune-2026-12-16 at 21.30.00.mov"), {}, true, 1},
                         transcription, client, {});
    // Emitting the signal by hand gives the sheet a finished text without any transcription
    // running. The idle sheet shares this transcription and is still alive, so its picture has to
    // be taken before this point.
    Q_EMIT transcription.stateChanged(Transcription::State::done(
        QStringLiteral("We walked down to the beach in the morning and the tide was out, so the children ran "
                       "all the way to the water. It was cold, but nobody minded.")));
    done.showRenameFailure();
    EXPECT_TRUE(keepPicture(pictureOf(done), QStringLiteral("feedback"), QStringLiteral("transcript-done.png")));

    const QString image = QDir::home().filePath(QStringLiteral("shot.png"));
    QImage shot(160, 100, QImage::Format_RGB32);
    shot.fill(QColor(70, 130, 180));
    ASSERT_TRUE(shot.save(image));
    FeedbackStore store(client, QDir::home().filePath(QStringLiteral("data")));
    // The hook takes the place of the file chooser and answers at once with the saved picture, so
    // chooseAttachment() opens no dialog.
    FeedbackSheet form(store, nullptr, FeedbackSheet::Hooks{[&](QWidget*) { return std::optional(image); }});
    form.nameField()->setText(QStringLiteral("Ann"));
    form.issueField()->setPlainText(QStringLiteral("The timer stopped at 3 when I pressed Space."));
    form.chooseAttachment();
    EXPECT_TRUE(keepPicture(pictureOf(form), QStringLiteral("feedback"), QStringLiteral("report-sheet.png")));

    ThankYouToast toast(4.0);
    // A four-second ring fills in 134 ticks, so sixty leave it about 45 percent full in the
    // picture.
    for (int tick = 0; tick < 60; ++tick) toast.advance();
    EXPECT_TRUE(keepPicture(pictureOf(toast), QStringLiteral("feedback"), QStringLiteral("thank-you-toast.png")));
}

}  // namespace
