#pragma once

#include "library/recording_recovery.h"

#include <QObject>
#include <QString>
#include <QStringList>

// What a crash, a kill or a logout left in the folders the application
// writes to, dealt with once at start-up: the unfinished movies of the camera
// and of the screen recorder are published as far as they play (the empty
// ones removed), and the hidden files of interrupted screenshots, exports and
// photos are removed once they are a minute old. The part files are listed
// when it is made, before any recording of this run can begin; reading,
// cutting and moving happen on Qt's pool. Main thread.
class StartupRecovery : public QObject {
    Q_OBJECT

public:
    // The hidden part of a movie being written, by the camera or the screen recorder.
    static bool isMoviePart(const QString& fileName);

    explicit StartupRecovery(QStringList folders, QObject* parent = nullptr);

    bool isDone() const { return done_; }

Q_SIGNALS:
    // Once, on the main thread, when everything found has been dealt with.
    void finished(const RecordingRecovery::Outcome& movies, const QStringList& leftoversRemoved);

private:
    bool done_ = false;
};
