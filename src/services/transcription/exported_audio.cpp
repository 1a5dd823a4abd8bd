/*
 * Measures an exported sound file once and tries to delete it once.
 */
#include "services/transcription/exported_audio.h"

#include <QFile>
#include <QFileInfo>

ExportedAudio::ExportedAudio(QString path) : path_(std::move(path)) {
    const QFileInfo info(path_);
    if (info.exists()) bytes_ = info.size();
}

ExportedAudio::~ExportedAudio() { remove(); }

void ExportedAudio::remove() {
    if (removed_) return;
    // Set first, so the destructor does not retry a failure.
    removed_ = true;
    QFile::remove(path_);
}
