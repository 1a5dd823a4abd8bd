// The models built on setField: assigning the value a field holds announces
// nothing; a new value announces once, carrying that value; the same new
// value again announces nothing more.
#include "core/app_preferences.h"
#include "editor_ui/editor_state.h"
#include "gallery_ui/gallery_controller.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "services/backend_client.h"
#include "support/fakes/fake_photos_backend.h"

#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct FieldCase {
    std::string name;
    std::function<void()> check;
};

// `assign` sets the field through the model's own entry point; `held` is the
// value it holds now, `other` a different one.
template <typename Owner, typename Arg, typename Value>
FieldCase field(std::string name, Owner& owner, void (Owner::*signal)(Arg), std::function<void(const Value&)> assign,
                Value held, Value other) {
    return {name, [=, &owner] {
                std::vector<std::decay_t<Arg>> heard;
                const QObject listener;
                QObject::connect(&owner, signal, &listener, [&heard](Arg value) { heard.push_back(value); });
                assign(held);
                EXPECT_TRUE(heard.empty()) << name << ": the value held was announced";
                assign(other);
                ASSERT_EQ(heard.size(), 1U) << name << ": a new value announced once";
                EXPECT_TRUE(heard.front() == other) << name << ": with the new value";
                assign(other);
                EXPECT_EQ(heard.size(), 1U) << name << ": the same new value announced again";
            }};
}

template <typename Value>
FieldCase editorField(std::string name, EditorState& state, void (EditorState::*signal)(Value),
                      void (EditorState::*set)(Value), std::decay_t<Value> held, std::decay_t<Value> other) {
    using Held = std::decay_t<Value>;
    return field<EditorState, Value, Held>(std::move(name), state, signal,
                                           [&state, set](const Held& value) { (state.*set)(value); }, held, other);
}

TEST(ObservableFieldsTest, EditorStateAnnouncesEachRealChangeOnce) {
    EditorState state;
    ImageAdjustments brighter;
    brighter.exposure = 0.5f;
    CleanupSettings gentler;
    gentler.presenceDB = 1;
    using S = EditorState;
    const std::vector<FieldCase> cases{
        editorField<const ImageAdjustments&>("adjustments", state, &S::adjustmentsChanged, &S::setAdjustments, {},
                                             brighter),
        editorField<const CleanupSettings&>("audioSettings", state, &S::audioSettingsChanged, &S::setAudioSettings,
                                            {}, gentler),
        editorField<bool>("showOriginal", state, &S::showOriginalChanged, &S::setShowOriginal, false, true),
        editorField<bool>("isWorking", state, &S::isWorkingChanged, &S::setWorking, false, true),
        editorField<double>("progress", state, &S::progressChanged, &S::setProgress, state.progress(), 0.25),
        editorField<const std::optional<QString>&>("message", state, &S::messageChanged, &S::setMessage,
                                                   std::nullopt, QStringLiteral("Saved")),
        editorField<const std::optional<QString>&>("cleanedURL", state, &S::cleanedURLChanged, &S::setCleanedURL,
                                                   std::nullopt, QStringLiteral("/tmp/clean.mov")),
        editorField<double>("trimStart", state, &S::trimStartChanged, &S::setTrimStart, state.trimStart(), 1.5),
        editorField<double>("trimEnd", state, &S::trimEndChanged, &S::setTrimEnd, state.trimEnd(), 4.5),
        editorField<double>("duration", state, &S::durationChanged, &S::setDuration, state.duration(), 9.0),
        editorField<std::optional<bool>>("hasAudio", state, &S::hasAudioChanged, &S::setHasAudio, state.hasAudio(),
                                         false),
        editorField<AspectPreset>("aspect", state, &S::aspectChanged, &S::setAspect, state.aspect(),
                                  AspectPreset::Kind::threeTwo),
        editorField<const std::optional<QString>&>("analysis", state, &S::analysisChanged, &S::setAnalysis,
                                                   std::nullopt, QStringLiteral("Brighter")),
        editorField<const QSizeF&>("sourceSize", state, &S::sourceSizeChanged, &S::setSourceSize, state.sourceSize(),
                                   QSizeF(640, 480)),
    };
    for (const FieldCase& row : cases) row.check();
}

TEST(ObservableFieldsTest, GalleryControllerAnnouncesEachRealChangeOnce) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakePhotosBackend photos;
    PhotoLibrary library{photos};
    Gallery gallery;
    BackendClient backend;
    GalleryController tab(GalleryController::Models{gallery, library, preferences, photos, backend}, {});
    const GalleryItem item{QStringLiteral("/captures/Orlune-1.jpg"), {}, false, 10};
    using C = GalleryController;
    using Item = std::optional<GalleryItem>;
    const auto sheet = [&tab](auto open) {
        return [&tab, open](const Item& value) {
            if (value) open(*value);
            else tab.closeSheet();
        };
    };
    const std::vector<FieldCase> cases{
        field<C, const C::Shelf&, C::Shelf>(
            "shelf", tab, &C::shelfChanged, [&tab](const C::Shelf& shelf) { tab.chooseShelf(shelf); },
            C::Shelf::captures(), C::Shelf::deleted()),
        field<C, const Item&, Item>("editing", tab, &C::editingChanged,
                                    sheet([&tab](const GalleryItem& opened) { tab.edit(opened); }), std::nullopt, item),
    };
    for (const FieldCase& row : cases) row.check();
    tab.closeSheet();
    const FieldCase transcribing = field<C, const Item&, Item>(
        "transcribing", tab, &C::transcribingChanged,
        sheet([&tab](const GalleryItem& opened) { tab.transcribe(opened); }), std::nullopt, item);
    transcribing.check();
}

}  // namespace
