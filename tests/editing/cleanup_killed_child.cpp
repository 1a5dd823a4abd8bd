// Cleans up the clip named by its first argument and kills itself, as a
// crash or kill -9 would end the process, once the clean-up reports the
// progress named by the second (a number: 0.35 sound flowing, 0.7 all of it
// encoded, 1.0 the cleaned clip published). Exits 0 only if it never got so far.
#include "editing/audio_cleanup.h"

#include <QCoreApplication>
#include <QString>

#include <csignal>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    if (argc < 3) return 2;
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const double killAt = QString::fromLatin1(argv[2]).toDouble();
    auto future = AudioCleanup::process(clip, {}, [killAt](double progress) {
        if (progress >= killAt) std::raise(SIGKILL);
    });
    future.waitForFinished();
    return 0;
}
