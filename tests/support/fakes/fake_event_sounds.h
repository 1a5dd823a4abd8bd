/*
 * Playing a sound only appends it to a public list, so a test can check the order through sounds()
 * or read the clip paths from played.
 */
#pragma once

#include "platform/desktop/event_sounds.h"

#include <vector>

// Remembers every sound it was asked to play, in order.
class FakeEventSounds final : public EventSounds {
public:
    struct Played {
        Sound sound;
        QString clipPath;
    };

    void play(Sound sound, const QString& clipPath) override { played.push_back({sound, clipPath}); }

    std::vector<Sound> sounds() const {
        std::vector<Sound> result;
        for (const auto& entry : played) result.push_back(entry.sound);
        return result;
    }

    std::vector<Played> played;
};
