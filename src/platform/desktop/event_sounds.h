#pragma once

#include <QString>

#include <memory>

// Short event sounds of the desktop. Playing never fails and never waits:
// without a sound server or sound card nothing is heard and nothing is
// reported.
class EventSounds {
public:
    // The self-timer's ticks and its final chime, and the camera shutter.
    enum class Sound { pop, tink, glass, shutter };

    virtual ~EventSounds() = default;

    // Plays `sound` from the start; the same sound still playing is cut off
    // first. For `shutter`, `clipPath` names the sound file (WAV or Ogg
    // Vorbis); the others come from the desktop's sound theme.
    virtual void play(Sound sound, const QString& clipPath = {}) = 0;

    // The event id in the freedesktop sound theme that stands for `sound`.
    static QString themeEventId(Sound sound);

    // The desktop's sounds through libcanberra and the freedesktop sound theme.
    static std::unique_ptr<EventSounds> system();
};
