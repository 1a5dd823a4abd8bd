// The photo-library access question as the X server shows it, on a display of
// its own, with and without a window manager: its three answers must be
// readable on screen, above the window it belongs to.
#include "app/orlune_window.h"
#include "gallery_ui/photos_access_dialog.h"
#include "private_display.h"
#include "support/picture_checks.h"

#include <QDir>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <tesseract/baseapi.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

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
    if (!QTest::qWaitForWindowExposed(&window, 5000)) {
        // A window manager that is still starting up can lose a window mapped
        // at that moment (openbox here, now and then); mapping it again hands
        // it over once more.
        window.hide();
        window.show();
    }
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

// One probe on a fresh private display; its output, and whether it passed.
std::pair<bool, QByteArray> probeOnce(bool withWindowManager) {
    const PrivateDisplay display(withWindowManager);
    if (display.display().isEmpty()) return {false, "no X server could be started"};
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kProbeVariable), withWindowManager ? QStringLiteral("wm") : QStringLiteral("bare"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=PhotosDialogProbe.DISABLED_ShowsTheQuestionOverItsWindow")});
    if (!probe.waitForFinished(90000)) return {false, "the probe did not finish"};
    const QByteArray output = probe.readAll();
    return {probe.exitCode() == 0 && output.contains("[  PASSED  ] 1 test"), output};
}

void runProbe(bool withWindowManager) {
    if (withWindowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "openbox is not installed (scripts/deps installs it)";
    // A freshly started server and window manager on a loaded machine now and
    // then never map the first window; a second fresh display tells that apart
    // from a dialog that cannot be read.
    auto [passed, output] = probeOnce(withWindowManager);
    if (!passed) std::tie(passed, output) = probeOnce(withWindowManager);
    EXPECT_TRUE(passed) << output.toStdString();
}

TEST(PhotosDialogOnScreen, ItsAnswersAreReadableWithoutAWindowManager) { runProbe(false); }

TEST(PhotosDialogOnScreen, ItsAnswersAreReadableWithAWindowManager) { runProbe(true); }

}  // namespace
