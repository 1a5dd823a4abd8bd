#include "support/x11/private_display.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

bool PrivateDisplay::windowManagerRuns() {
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

PrivateDisplay::PrivateDisplay(bool withWindowManager, QSize size) {
    // Nobody reads what they print; a full pipe would stop them. The
    // server's standard output carries only the number it chose.
    server_.setStandardInputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.setStandardInputFile(QProcess::nullDevice());
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    // The server picks a free display number itself and writes it to
    // descriptor 1: tests that start servers at the same time never race
    // for one number.
    const QString geometry = QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height());
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), geometry, QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp")});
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
    if (withWindowManager) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        windowManager_.setProcessEnvironment(environment);
        windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        windowManager_.waitForStarted();
    }
}

PrivateDisplay::~PrivateDisplay() {
    for (QProcess* process : {&windowManager_, &server_}) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(5000)) process->kill();
    }
}
