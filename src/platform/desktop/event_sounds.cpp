#include "platform/desktop/event_sounds.h"

#include "platform/system/lazy_library.h"

#include <QLoggingCategory>

#include <canberra.h>

#include <memory>

Q_LOGGING_CATEGORY(lcEventSounds, "com.renholt.tamsel.sounds")

namespace {

// libcanberra (with the sound server's client library it brings) is opened by
// the first sound, not when the application starts. Its functions are called
// through this table.
struct Canberra {
#define ORLUNE_CANBERRA_FUNCTIONS(X) \
    X(ca_context_create)             \
    X(ca_context_destroy)            \
    X(ca_context_change_props)       \
    X(ca_context_open)               \
    X(ca_context_cancel)             \
    X(ca_context_play)               \
    X(ca_strerror)
#define ORLUNE_CANBERRA_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_CANBERRA_FUNCTIONS(ORLUNE_CANBERRA_SLOT)
#undef ORLUNE_CANBERRA_SLOT
};

// The table, or null when the library or one of its functions is missing:
// then nothing is heard, as without a sound server.
const Canberra* canberra() {
    static_assert(CA_MAJOR == 0, "the library's file name below follows its major version");
    static const LazyLibrary library{"libcanberra.so.0"};
    static const std::unique_ptr<const Canberra> table = [] {
        auto filled = std::make_unique<Canberra>();
        bool complete = true;
#define ORLUNE_CANBERRA_RESOLVE(name) complete = resolveRequiredFunction(library, filled->name, #name) && complete;
        ORLUNE_CANBERRA_FUNCTIONS(ORLUNE_CANBERRA_RESOLVE)
#undef ORLUNE_CANBERRA_RESOLVE
        return complete ? std::unique_ptr<const Canberra>(std::move(filled)) : nullptr;
    }();
    return table.get();
}

struct CanberraContextDeleter {
    void operator()(ca_context* context) const { canberra()->ca_context_destroy(context); }
};
using CanberraContext = std::unique_ptr<ca_context, CanberraContextDeleter>;

// libcanberra over whatever sound output the system has. The context is made
// on the first sound, so a process that plays nothing never opens a device.
class CanberraEventSounds final : public EventSounds {
public:
    void play(Sound sound, const QString& clipPath) override {
        ca_context* context = ensureContext();
        if (!context) return;
        const Canberra& api = *canberra();
        // One playback id per sound: cancelling it stops that sound only.
        const auto id = static_cast<uint32_t>(sound) + 1;
        api.ca_context_cancel(context, id);
        int result = CA_SUCCESS;
        if (sound == Sound::shutter) {
            if (clipPath.isEmpty()) return;
            const QByteArray path = clipPath.toLocal8Bit();
            result = api.ca_context_play(context, id, CA_PROP_MEDIA_FILENAME, path.constData(), CA_PROP_MEDIA_ROLE,
                                         "event", nullptr);
        } else {
            const QByteArray event = themeEventId(sound).toUtf8();
            result = api.ca_context_play(context, id, CA_PROP_EVENT_ID, event.constData(),
                                         CA_PROP_CANBERRA_XDG_THEME_NAME, "freedesktop", CA_PROP_MEDIA_ROLE, "event",
                                         nullptr);
        }
        if (result != CA_SUCCESS) reportOnce("Sound not played:", result);
    }

private:
    ca_context* ensureContext() {
        if (context_ || failed_) return context_.get();
        const Canberra* api = canberra();
        if (!api) {
            failed_ = true;
            return nullptr;
        }
        ca_context* raw = nullptr;
        if (api->ca_context_create(&raw) != CA_SUCCESS) {
            failed_ = true;
            return nullptr;
        }
        context_.reset(raw);
        api->ca_context_change_props(raw, CA_PROP_APPLICATION_NAME, "Tamsel", CA_PROP_APPLICATION_ID,
                                     "com.renholt.tamsel", nullptr);
        if (const int opened = api->ca_context_open(raw); opened != CA_SUCCESS) {
            reportOnce("No sound output:", opened);
            context_.reset();
            failed_ = true;
        }
        return context_.get();
    }

    // A machine without sound fails every sound the same way: saying so once is enough.
    void reportOnce(const char* what, int error) {
        if (reported_) return;
        reported_ = true;
        qCDebug(lcEventSounds) << what << canberra()->ca_strerror(error);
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
