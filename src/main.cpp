#include "app/boot_trace.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    Boot::begin();
    Boot::installCrashHandlers();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamsel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orlune"));
    QApplication::setApplicationVersion(QStringLiteral(ORLUNE_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orlune"));
    window.resize(1100, 760);
    window.show();
    Boot::mark(QStringLiteral("window shown"));

    return QApplication::exec();
}
