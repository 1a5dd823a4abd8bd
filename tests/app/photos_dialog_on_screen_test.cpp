// The photo-library access question as the X server shows it, on a display of
// its own, with and without a window manager: its three answers must be
// readable on screen, above the window it belongs to.
#include "app/orlune_window.h"
#include "gallery_ui/photos_access_dialog.h"
#include "support/picture_checks.h"
#include "support/x11/display_probe.h"
#include "support/x11/private_display.h"

#include <QDir>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <tesseract/baseapi.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>


#include <memory>

namespace {

constexpr auto kProbeVariable = "ORLUNE_DIALOG_PROBE";  // "wm" when a window manager runs

// The text Tesseract reads in a picture of small interface text (scaled up first).
QString readText(const QImage& shot) {
    tesseract::TessBaseAPI ocr;
    if (ocr.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return {};
    const QImage large = shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    ocr.SetImage(large.constBits(), large.width(), large.height(), 1, static_cast<int>(large.bytesPerLine()));
    const std::unique_ptr<char[]> text(ocr.GetUTF8Text());
    return QString::fromUtf8(text.get());
}

// Runs in a child process on its own display: opens the question over a
// window and reads the screen where the dialog is.
TEST(PhotosDialogProbe, DISABLED_ShowsTheQuestionOverItsWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    if (qEnvironmentVariable(kProbeVariable) == QLatin1String("wm")) {
        ASSERT_TRUE(QTest::qWaitFor(PrivateDisplay::windowManagerRuns, 10000)) << "the window manager did not start";
    }

    OrluneWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(awaitMapped(*window.windowHandle())) << "the window was never shown";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));

    PhotosAccessDialog::ask(PhotosAccessLevel::addOnly, &window);
    auto* dialog = qobject_cast<PhotosAccessDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, 30000));
    // The server shows what was painted once the paint reached it.
    QImage shot;
    QString text;
    const bool readable = QTest::qWaitFor(
        [&] {
            const QRect frame = dialog->frameGeometry();
            shot = dialog->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
            text = readText(shot);
            return text.contains(QStringLiteral("Add Photos Only")) && text.contains(QStringLiteral("Allow Full Access")) &&
                   text.contains(QStringLiteral("Allow")) && text.contains(QStringLiteral("Don"));
        },
        10000);
    const QString saved = qEnvironmentVariable("ORLUNE_BUILD_DIR") + QStringLiteral("/photos-dialog-%1.png")
                                                                        .arg(qEnvironmentVariable(kProbeVariable));
    shot.save(saved);
    EXPECT_TRUE(isNotBlank(shot)) << saved.toStdString();
    EXPECT_TRUE(readable) << "read on screen: " << text.toStdString() << " (picture in " << saved.toStdString() << ")";
    EXPECT_GE(dialog->width(), dialog->sizeHint().width());
    for (const PhotosGrant grant : {PhotosGrant::denied, PhotosGrant::addOnly, PhotosGrant::full})
        EXPECT_TRUE(dialog->button(grant)->isVisible());
    dialog->reject();
}

void runProbe(bool withWindowManager) {
    if (withWindowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "openbox is not installed (scripts/deps installs it)";
    const ProbeOutcome outcome = runOnPrivateDisplay(
        {.test = QStringLiteral("PhotosDialogProbe.DISABLED_ShowsTheQuestionOverItsWindow"),
         .variable = QString::fromLatin1(kProbeVariable),
         .value = withWindowManager ? QStringLiteral("wm") : QStringLiteral("bare"),
         .withWindowManager = withWindowManager});
    EXPECT_TRUE(outcome.passed) << outcome.output.toStdString();
}

TEST(PhotosDialogOnScreen, ItsAnswersAreReadableWithoutAWindowManager) { runProbe(false); }

TEST(PhotosDialogOnScreen, ItsAnswersAreReadableWithAWindowManager) { runProbe(true); }

}  // namespace
