#pragma once

#include <QString>

// A clip's sound exported for one transcription: the file and its size, read
// when the export ended (-1 when it could not be). The file holds what was
// said in the clip, so it is removed as soon as the run is done with it, and
// at the latest when its last owner lets go (a run that was superseded, or
// whose model went). Any thread.
class ExportedAudio {
public:
    explicit ExportedAudio(QString path);
    ~ExportedAudio();

    ExportedAudio(const ExportedAudio&) = delete;
    ExportedAudio& operator=(const ExportedAudio&) = delete;

    const QString& path() const { return path_; }
    qint64 bytes() const { return bytes_; }
    // Removes the file now; a failure is ignored.
    void remove();

private:
    QString path_;
    qint64 bytes_ = -1;
    bool removed_ = false;
};
