#include "app/app_style.h"
#include "app/command_line_answer.h"
#include "app/orlune_app.h"
#include "core/when_ready.h"
#include "platform/system/single_instance.h"
#include "platform/system/termination_signals.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    // `--version` and `--help` are answered before anything needs a display
    // or finds the running instance, as command-line programs do.
    {
        QStringList arguments;
        for (int index = 1; index < argc; ++index) arguments.append(QString::fromLocal8Bit(argv[index]));
        if (const auto answer = CommandLineAnswer::forArguments(arguments, QStringLiteral(ORLUNE_VERSION))) {
            std::fputs(answer->toLocal8Bit().constData(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamsel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orlune"));
    QApplication::setApplicationVersion(QStringLiteral(ORLUNE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("orlune"));
    // The style the desktop or the command line chose, before any widget exists.
    QApplication::setStyle(new AppStyle(QStyleFactory::create(QApplication::style()->name())));
    const QStringList arguments = QApplication::arguments().mid(1);

    // A later launch hands its command line to the running application and
    // ends before it touches anything the running one owns (its boot trace).
    std::unique_ptr<OrluneApp> app;
    // A logout's SIGTERM, or SIGHUP, ends the application as Quit does:
    // what it records is saved first.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &application, [&app] {
        if (app)
            app->requestQuit();
        else
            QCoreApplication::quit();
    });
    SingleInstance instance;
    whenReady(instance.claim(), &instance, [&](SingleInstance::Role role) {
        if (role == SingleInstance::Role::secondary) {
            whenReady(instance.forward(arguments), &instance, [](const SingleInstance::Delivered& delivered) {
                if (!delivered) std::fprintf(stderr, "%s\n", qUtf8Printable(delivered.error().errorDescription()));
                QCoreApplication::exit(delivered ? 0 : 1);
            });
            return;
        }
        app = std::make_unique<OrluneApp>();
        QObject::connect(&instance, &SingleInstance::requested, app.get(),
                         [&app](const QStringList& request) { app->handleLaunchArguments(request, true); });
        app->showWindow();
        QTimer::singleShot(0, app.get(), [&app, arguments] {
            app->delegate().applicationDidFinishLaunching();
            app->handleLaunchArguments(arguments, false);
        });
    });
    const int status = QApplication::exec();
    app.reset();
    return status;
}
