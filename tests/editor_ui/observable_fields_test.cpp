// The models built on setField: assigning the value a field holds announces
// nothing; a new value announces once, carrying that value; the same new
// value again announces nothing more.
#include "core/app_preferences.h"
#include "core/profile_store.h"
#include "editor_ui/editor_state.h"
#include "gallery_ui/gallery_controller.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "screen_ui/screen_tab_rig.h"
#include "services/backend/backend_client.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_photos_backend.h"
#include "updates/update_check.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Hides the field's type behind a plain function, so fields of different types can stand in one
// table. A check leaves the field at its other value, so running it again needs the field put back
// first.
struct FieldCase {
    std::string name;
    std::function<void()> check;
};

// `assign` sets the field through the model's own entry point; `held` is the
// value it holds now, `other` a different one.
template <typename Owner, typename Arg, typename Value>
FieldCase field(std::string name, Owner& owner, void (Owner::*signal)(Arg), std::function<void(const Value&)> assign,
                Value held, Value other) {
    // Copies everything but the owner, which is held by reference and must outlive the case.
    return {name, [=, &owner] {
                // The signal may pass a const reference; decay makes the list hold values of its
                // own, which stay valid after the signal returns.
                std::vector<std::decay_t<Arg>> heard;
                // The context of the connection. It is destroyed before the list, being declared
                // after it, so the connection ends with this check and nothing is added to a list
                // that has gone.
                const QObject listener;
                QObject::connect(&owner, signal, &listener, [&heard](Arg value) { heard.push_back(value); });
                // The value given as held must equal what the field holds at this moment;
                // otherwise this first assignment is a real change and the case fails here.
                assign(held);
                EXPECT_TRUE(heard.empty()) << name << ": the value held was announced";
                assign(other);
                // Ends this check if nothing was heard, since front() needs an element.
                ASSERT_EQ(heard.size(), 1U) << name << ": a new value announced once";
                EXPECT_TRUE(heard.front() == other) << name << ": with the new value";
                assign(other);
                EXPECT_EQ(heard.size(), 1U) << name << ": the same new value announced again";
            }};
}

// Every value `signal` of `owner` carries, from now until it goes.
template <typename Owner, typename Arg>
class Heard {
public:
    // Listens from construction on, so changes made earlier are not in the list. The connection
    // keeps a pointer to this object, which therefore has to stay where it is; the QObject member
    // already prevents copying. It fits signals with exactly one argument.
    Heard(Owner& owner, void (Owner::*signal)(Arg)) {
        QObject::connect(&owner, signal, &listener_, [this](Arg value) { values_.push_back(value); });
    }
    const std::vector<std::decay_t<Arg>>& values() const { return values_; }

private:
    QObject listener_;
    std::vector<std::decay_t<Arg>> values_;
};

// Fits a field whose setter takes the same type as its signal carries. That type is named at the
// call and the two values use its decayed form, so a row can pass {} or std::nullopt for them and
// still have them converted.
template <typename Value>
FieldCase editorField(std::string name, EditorState& state, void (EditorState::*signal)(Value),
                      void (EditorState::*set)(Value), std::decay_t<Value> held, std::decay_t<Value> other) {
    using Held = std::decay_t<Value>;
    // Turns the setter's member pointer into the assign function that field() calls. The state is
    // captured by reference, so it has to live as long as the case.
    return field<EditorState, Value, Held>(std::move(name), state, signal,
                                           [&state, set](const Held& value) { (state.*set)(value); }, held, other);
}

// All rows share one state, and their held values are read while the table is built, before the
// first check runs. A setter that also changed another row's field would make that row fail on its
// first assignment.
TEST(ObservableFieldsTest, EditorStateAnnouncesEachRealChangeOnce) {
    EditorState state;
    // One tone moved away from the default is enough to make this recipe differ from the {} that
    // the state starts with.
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
        editorField<const std::optional<QImage>&>("preview", state, &S::previewChanged, &S::setPreview, std::nullopt,
                                                  QImage(4, 3, QImage::Format_RGB32)),
    };
    for (const FieldCase& row : cases) row.check();
}

TEST(ObservableFieldsTest, APreviewIsANewPictureEvenWithTheSamePixels) {
    EditorState state;
    QImage first(4, 3, QImage::Format_RGB32);
    first.fill(Qt::gray);
    state.setPreview(first);
    // Created after the first picture was set, so that announcement is not in the list.
    Heard heard(state, &EditorState::previewChanged);
    state.setPreview(QImage(first));  // a shared copy is the same picture
    EXPECT_TRUE(heard.values().empty());
    // Has the same size and the same grey as the first picture but data of its own, and so another
    // cache key. Equal pixels are therefore not enough for the state to treat a picture as the one
    // it holds.
    QImage rendered(4, 3, QImage::Format_RGB32);
    rendered.fill(Qt::gray);
    state.setPreview(rendered);
    ASSERT_EQ(heard.values().size(), 1U) << "a new render with equal pixels";
    // Compares keys to show that it is the new render that was carried, which the pixels could not
    // tell.
    EXPECT_EQ(heard.values().front()->cacheKey(), rendered.cacheKey());
    state.setPreview(std::nullopt);
    state.setPreview(std::nullopt);
    // One for the render and one for the first clearing; clearing an empty preview adds nothing.
    ASSERT_EQ(heard.values().size(), 2U);
    EXPECT_EQ(heard.values().back(), std::nullopt);
}

TEST(ObservableFieldsTest, GalleryControllerAnnouncesEachRealChangeOnce) {
    // A fixed answer for the desktop's colour scheme, so the test does not depend on the machine
    // it runs on.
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
    // Makes one assign function out of two actions: a value opens the sheet through the given call
    // and nullopt closes it. This lets field() treat an open sheet like any other field.
    const auto sheet = [&tab](auto open) {
        return [&tab, open](const Item& value) {
            if (value) open(*value);
            else tab.closeSheet();
        };
    };
    // The held values are those of a controller just made: the captures shelf and no open sheet.
    const std::vector<FieldCase> cases{
        field<C, const C::Shelf&, C::Shelf>(
            "shelf", tab, &C::shelfChanged, [&tab](const C::Shelf& shelf) { tab.chooseShelf(shelf); },
            C::Shelf::captures(), C::Shelf::deleted()),
        field<C, const Item&, Item>("editing", tab, &C::editingChanged,
                                    sheet([&tab](const GalleryItem& opened) { tab.edit(opened); }), std::nullopt, item),
    };
    for (const FieldCase& row : cases) row.check();
    // The editing row leaves its sheet open. Closing it gives the transcribing case the empty
    // start that its held value names.
    tab.closeSheet();
    const FieldCase transcribing = field<C, const Item&, Item>(
        "transcribing", tab, &C::transcribingChanged,
        sheet([&tab](const GalleryItem& opened) { tab.transcribe(opened); }), std::nullopt, item);
    transcribing.check();

    // Select, pick one, Done: the selection empties while the mode still
    // shows, so no listener sees it outside the mode.
    std::vector<bool> selectingAtEachSelection;
    const QObject listener;
    // Reads the mode at the moment the selection is announced, which is what tells the order of
    // the two changes; the two lists below could not show it.
    QObject::connect(&tab, &C::selectionChanged, &listener,
                     [&] { selectingAtEachSelection.push_back(tab.selecting()); });
    Heard selection(tab, &C::selectionChanged);
    Heard selecting(tab, &C::selectingChanged);
    // Traced through: the first toggle announces true, the click announces a selection with the
    // item's address, and the second toggle announces the empty selection and then false. The
    // third announces true alone, because the selection is already empty. That makes three mode
    // values and two selections.
    tab.toggleSelecting();
    tab.click(item);
    tab.toggleSelecting();
    tab.toggleSelecting();
    EXPECT_EQ(selecting.values(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(selection.values(), (std::vector<QSet<QString>>{{item.url}, {}}));
    // Two entries, one for the pick and one for the emptying, and the mode was still on at both.
    EXPECT_EQ(selectingAtEachSelection, (std::vector<bool>{true, true}));
}

TEST(ObservableFieldsTest, ProfileStoreAnnouncesEachRealChangeOnce) {
    // A folder of its own keeps the profiles of this run apart from any others; the store takes
    // its path, so the folder is declared first and goes last.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ProfileStore store(folder.path());
    // A store on an empty folder already has a current profile, which the next line copies.
    ASSERT_TRUE(store.current());
    // A copy, so the later update of the store does not change the value the case compares with.
    const Profile held = *store.current();
    Profile renamed = held;
    renamed.name = QStringLiteral("Ada");
    using P = ProfileStore;
    using Current = std::optional<Profile>;
    // Dereferences without asking whether there is a profile; the case below passes only held and
    // renamed, which both have one.
    const auto update = [&store](const Current& profile) { store.update(*profile); };
    // Run at once instead of being kept in a table, and it leaves the current profile named "Ada",
    // so the rename below is a real change.
    field<P, const Current&, Current>("current", store, &P::currentChanged, update, held, renamed).check();

    // The list announces a rename once, and a rename to the name it has not at all.
    Heard profiles(store, &P::profilesChanged);
    // The spaces are trimmed before the comparison, so this stores "Grace" and the second call
    // finds the name already there.
    store.renameCurrent(QStringLiteral(" Grace "));
    store.renameCurrent(QStringLiteral("Grace"));
    ASSERT_EQ(profiles.values().size(), 1U);
    EXPECT_EQ(profiles.values().front().front().name, QStringLiteral("Grace"));
    // The list carried by the signal is the one the store holds afterwards, not an earlier state
    // of it.
    EXPECT_EQ(profiles.values().front(), store.profiles());
}

TEST(ObservableFieldsTest, UpdateCheckAnnouncesEachRealChangeOnce) {
    AppPreferences preferences([] { return ColorScheme::light; });
    FakeDesktopNotifications notifications;
    UpdateCheck updates(preferences, notifications);
    const UpdateRelease release{QStringLiteral("3.0"), QStringLiteral("Notes"), QUrl(QStringLiteral("https://e.org")),
                                QUrl(QStringLiteral("https://e.org/p")), QUrl(QStringLiteral("https://e.org/s"))};
    using U = UpdateCheck;
    using Text = std::optional<QString>;
    using Release = std::optional<UpdateRelease>;
    // Binds a setter of the update check. The returned lambda is generic, so one helper serves the
    // optional, bool and state fields alike, and it converts to the assign function of each row.
    const auto set = [&updates](auto setter) {
        return [&updates, setter](const auto& value) { (updates.*setter)(value); };
    };
    const std::vector<FieldCase> cases{
        field<U, const Release&, Release>("available", updates, &U::availableChanged, set(&U::setAvailable),
                                          std::nullopt, release),
        field<U, bool, bool>("upToDate", updates, &U::upToDateChanged, set(&U::setUpToDate), false, true),
        field<U, const Text&, Text>("lastError", updates, &U::lastErrorChanged, set(&U::setLastError), std::nullopt,
                                    QStringLiteral("The update server did not respond as expected.")),
        field<U, const UpdateInstallState&, UpdateInstallState>("install", updates, &U::installChanged,
                                                                set(&U::setInstall), UpdateInstallState::idle(),
                                                                UpdateInstallState::verifying()),
        field<U, const Text&, Text>("installedNotes", updates, &U::installedNotesChanged, set(&U::setInstalledNotes),
                                    std::nullopt, QStringLiteral("## 3.0")),
        field<U, bool, bool>("wasExplicitCheck", updates, &U::wasExplicitCheckChanged, set(&U::setWasExplicitCheck),
                             false, true),
    };
    // The rows share one UpdateCheck and depend on a setter changing its own field only; the held
    // values are those it starts with.
    for (const FieldCase& row : cases) row.check();
}

TEST(ObservableFieldsTest, ScreenTabControllerAnnouncesEachRealChangeOnce) {
    ScreenTabRig rig;
    ScreenTabController& tab = *rig.controller;
    using T = ScreenTabController;
    using Sheet = std::optional<T::Sheet>;
    // A sheet cannot be assigned directly, so a value stands for showShortcuts() and nullopt for
    // dismissSheet(). Only the shortcuts sheet can be reached this way, which is why the other
    // value has to be exactly that one.
    const FieldCase sheet = field<T, const Sheet&, Sheet>(
        "sheet", tab, &T::sheetChanged,
        [&tab](const Sheet& shown) {
            if (shown) tab.showShortcuts();
            else tab.dismissSheet();
        },
        std::nullopt, T::Sheet{T::Sheet::Kind::shortcuts, {}});
    // Ends with the shortcuts sheet still open, as the last assignment shows it again.
    sheet.check();

    // A recording started and stopped: the tab is busy twice, says once
    // where the movie went and shows its card once; the card closed twice
    // goes once.
    Heard busy(tab, &T::busyChanged);
    Heard message(tab, &T::messageChanged);
    Heard card(tab, &T::justRecordedChanged);
    rig.record();
    // Starting makes the tab busy and then free again, one pair of values.
    EXPECT_EQ(busy.values(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(message.values().empty()) << "a start leaves no message to clear";
    tab.toggle();
    // Stopping ends through the event loop, so the rest of its changes have to arrive before the
    // lists are read.
    rig.settle();
    // The list runs on from the start of the recording: the first pair belongs to the start and
    // the second to the stop.
    EXPECT_EQ(busy.values(), (std::vector<bool>{true, false, true, false}));
    ASSERT_EQ(message.values().size(), 1U);
    // The sentence carried by the signal is the one the tab still shows, so nothing has replaced
    // it since.
    EXPECT_EQ(message.values().front(), tab.message());
    ASSERT_EQ(card.values().size(), 1U);
    ASSERT_TRUE(tab.justRecorded());
    EXPECT_EQ(card.values().front(), tab.justRecorded());
    tab.closeCard();
    tab.closeCard();
    // The card appearing and the first close make two; the second close finds no card and
    // announces nothing.
    ASSERT_EQ(card.values().size(), 2U);
    EXPECT_EQ(card.values().back(), std::nullopt);
}

}  // namespace
