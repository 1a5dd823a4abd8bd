/*
 * Plays short event sounds through libcanberra and stays silent where there is no sound output.
 * play() gets its context from ensureContext(), stops what still plays under the sound's id, then
 * hands over either the caller's clip (the shutter) or a freedesktop theme event. The context and
 * the two flags live as long as the player object: a failed setup is remembered, so later sounds
 * return at once.
 */
#include "platform/event_sounds.h"

#include <QLoggingCategory>

#include <canberra.h>

#include <memory>

Q_LOGGING_CATEGORY(lcEventSounds, "com.renholt.tamsel.sounds")

namespace {

struct CanberraContextDeleter {
    void operator()(ca_context* context) const { ca_context_destroy(context); }
};
using CanberraContext = std::unique_ptr<ca_context, CanberraContextDeleter>;

// libcanberra over whatever sound output the system has. The context is made
// on the first sound, so a process that plays nothing never opens a device.
class CanberraEventSounds final : public EventSounds {
public:
    void play(Sound sound, const QString& clipPath) override {
        ca_context* context = ensureContext();
        if (!context) return;
        // One playback id per sound: cancelling it stops that sound only.
        const auto id = static_cast<uint32_t>(sound) + 1;
        ca_context_cancel(context, id);
        int result = CA_SUCCESS;
        if (sound == Sound::shutter) {
            // The cancel above has already run: a shutter without a clip still stops the previous
            // one, and counts as no error.
            if (clipPath.isEmpty()) return;
            const QByteArray path = clipPath.toLocal8Bit();
            result = ca_context_play(context, id, CA_PROP_MEDIA_FILENAME, path.constData(), CA_PROP_MEDIA_ROLE,
                                     "event", nullptr);
        } else {
            const QByteArray event = themeEventId(sound).toUtf8();
            result = ca_context_play(context, id, CA_PROP_EVENT_ID, event.constData(), CA_PROP_CANBERRA_XDG_THEME_NAME,
                                     "freedesktop", CA_PROP_MEDIA_ROLE, "event", nullptr);
        }
        if (result != CA_SUCCESS) reportOnce("Sound not played:", result);
    }

private:
    ca_context* ensureContext() {
        // One failed setup settles it for this object: with failed_ set the pointer stays null and
        // nothing is tried again.
        if (context_ || failed_) return context_.get();
        ca_context* raw = nullptr;
        if (ca_context_create(&raw) != CA_SUCCESS) {
            failed_ = true;
            return nullptr;
        }
        context_.reset(raw);
        ca_context_change_props(raw, CA_PROP_APPLICATION_NAME, "Tamsel", CA_PROP_APPLICATION_ID, "com.renholt.tamsel",
                                nullptr);
        if (const int opened = ca_context_open(raw); opened != CA_SUCCESS) {
            reportOnce("No sound output:", opened);
            // Destroys the context that did not open, so the return below gives null and play()
            // stops there.
            context_.reset();
            failed_ = true;
        }
        return context_.get();
    }

    // A machine without sound fails every sound the same way: saying so once is enough.
    void reportOnce(const char* what, int error) {
        // The flag is shared by setup and playback: after one message, a later failure of another
        // kind is not logged either.
        if (reported_) return;
        reported_ = true;
        qCDebug(lcEventSounds) << what << ca_strerror(error);
    }

    CanberraContext context_;
    bool failed_ = false;
    bool reported_ = false;
};

}  // namespace

QString EventSounds::themeEventId(Sound sound) {
    switch (sound) {
    case Sound::pop: return QStringLiteral("message");
    case Sound::tink: return QStringLiteral("audio-volume-change");
    case Sound::glass: return QStringLiteral("complete");
    case Sound::shutter: return QStringLiteral("camera-shutter");
    }
    return {};
}

std::unique_ptr<EventSounds> EventSounds::system() { return std::make_unique<CanberraEventSounds>(); }
