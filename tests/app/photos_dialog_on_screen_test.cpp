// The photo-library access question as the X server shows it, on a display of
// its own, with and without a window manager: its three answers must be
// readable on screen, above the window it belongs to.
#include "app/orlune_window.h"
#include "app/photos_access_dialog.h"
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

// Whether a window manager has announced itself on the root window.
bool windowManagerRuns() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t* connection = x11->connection();
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr), &std::free);
    if (!atom) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    return property && xcb_get_property_value_length(property.get()) > 0;
}

// Runs in a child process on its own display: opens the question over a
// window and reads the screen where the dialog is.
TEST(PhotosDialogProbe, DISABLED_ShowsTheQuestionOverItsWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    if (qEnvironmentVariable(kProbeVariable) == QLatin1String("wm")) {
        ASSERT_TRUE(QTest::qWaitFor(windowManagerRuns, 10000)) << "the window manager did not start";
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

// A private X server (and window manager) for one child run of the probe.
class PrivateDisplay {
public:
    explicit PrivateDisplay(bool withWindowManager) {
        // Nobody reads what they print; a full pipe would stop them. The
        // server's standard output carries only the number it chose.
        server_.setStandardInputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(QProcess::nullDevice());
        for (QProcess* process : {&windowManager_}) {
            process->setStandardInputFile(QProcess::nullDevice());
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
        }
        // The server picks a free display number itself and writes it to
        // descriptor 1: tests that start servers at the same time never race
        // for one number.
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted()) return;
        QByteArray number;
        while (!number.endsWith('\n') && server_.waitForReadyRead(10000)) number += server_.readAll();
        if (number.trimmed().isEmpty()) return;
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        // Ready once it answers: a window manager that connects before that
        // can miss the windows mapped next.
        const auto answers = [this] {
            xcb_connection_t* connection = xcb_connect(display_.toLatin1().constData(), nullptr);
            const bool ok = xcb_connection_has_error(connection) == 0;
            xcb_disconnect(connection);
            return ok;
        };
        if (!QTest::qWaitFor(answers, 10000) || server_.state() != QProcess::Running) {
            display_.clear();
            return;
        }
        if (!display_.isEmpty() && withWindowManager) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), display_);
            windowManager_.setProcessEnvironment(environment);
            windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            windowManager_.waitForStarted();
        }
    }
    ~PrivateDisplay() {
        for (QProcess* process : {&windowManager_, &server_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
        }
    }

    const QString& display() const { return display_; }

private:
    QString display_;
    QProcess server_;
    QProcess windowManager_;
};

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
