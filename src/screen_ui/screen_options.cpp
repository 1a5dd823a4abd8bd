/*
 * Builds three stacked blocks of settings widgets and ties their controls to the recorder, the
 * preferences and the tab's controller. A control takes its starting value while it is built and
 * writes back when the user changes it. The two folder paths and the preview time are also read
 * again when the preferences announce a change, so a choice made elsewhere shows here. The
 * builders leave pointers to labels, menu and reset buttons in members, which refreshFolders() and
 * refreshDwell() dereference, so those two may run only after the cards exist.
 */
#include "screen_ui/screen_options.h"

#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/preference_choices.h"
#include "core/when_ready.h"
#include "screen/screen_recorder.h"
#include "screen_ui/screen_tab_controller.h"
#include "screen_ui/screen_tab_texts.h"
#include "screen_ui/screen_tab_widgets.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/toggle_switch.h"
#include "ui/painting/glass_surface.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/sheets/ask_folder.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace {

using namespace ScreenTabWidgets;

// Adds the entries in the order given. The value travels as the item's user data, so a handler can
// read it back with itemData(index); menus that go by the index alone pass an empty QVariant.
QComboBox* menu(const std::vector<std::pair<QVariant, QString>>& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const auto& [value, label] : items) box->addItem(label, value);
    return box;
}

// Seconds held as doubles, because refreshDwell() compares them with the stored double by ==. Zero
// stands for no time limit.
const std::vector<std::pair<QVariant, QString>> kDwellChoices{
    {3.0, QStringLiteral("3s")},   {6.0, QStringLiteral("6s")},   {10.0, QStringLiteral("10s")},
    {15.0, QStringLiteral("15s")}, {20.0, QStringLiteral("20s")}, {25.0, QStringLiteral("25s")},
    {30.0, QStringLiteral("30s")}, {0.0, QStringLiteral("Until dismissed")},
};

}  // namespace

// The row has no parent until the caller adds it to a layout. `changed` is connected with this
// widget as its context, so the connection ends with it, and whatever the callback holds by
// reference has to live as long. The switch is named after its row: "systemAudio" gives
// "systemAudioSwitch".
QWidget* ScreenOptions::toggleRow(const QString& title, const QString& subtitle, bool on,
                                  std::function<void(bool)> changed, const QString& name) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(labelBlock(title, subtitle, 12, QFont::Normal, nullptr, row));
    layout->addStretch(1);
    auto* toggle = new ToggleSwitch(row);
    toggle->setObjectName(name + QStringLiteral("Switch"));
    toggle->setAccessibleName(title);
    // The starting state goes in before the signal is connected. The other way round, building a
    // row that is on would emit toggled() and write the setting back.
    toggle->setChecked(on);
    connect(toggle, &QAbstractButton::toggled, this, std::move(changed));
    layout->addWidget(toggle);
    return row;
}

// The connections and the first refreshes come last, since their slots use members that
// buildScreenshotCard() fills. The refreshes are needed at once: the path labels are made empty
// and the preview-time menu without the stored choice.
ScreenOptions::ScreenOptions(const Models& models, Options options, QWidget* parent)
    : QWidget(parent), models_(models), options_(options) {
    setObjectName(QStringLiteral("options"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(header(QStringLiteral("OPTIONS"), this));
    stack->addWidget(buildRecordingOptions());
    stack->addSpacing(12);
    stack->addWidget(buildShortcutsCard());
    stack->addSpacing(12);
    stack->addWidget(header(QStringLiteral("SCREENSHOTS"), this));
    stack->addWidget(buildScreenshotCard());

    AppPreferences& preferences = models_.preferences;
    // Only these three settings are followed after construction. The switches and the corner and
    // stacking menus keep what they were built with until the user changes them.
    connect(&preferences, &AppPreferences::screenshotPathChanged, this, &ScreenOptions::refreshFolders);
    connect(&preferences, &AppPreferences::recordingPathChanged, this, &ScreenOptions::refreshFolders);
    connect(&preferences, &AppPreferences::previewSecondsChanged, this, &ScreenOptions::refreshDwell);
    refreshFolders();
    refreshDwell();
}

// Disabling the panel disables every switch in it, but Qt remembers a child that was disabled on
// its own. The desktop-icons switch, locked in buildRecordingOptions() where icons cannot be
// hidden, therefore stays locked when the panel is enabled again after a recording.
void ScreenOptions::setRecording(bool recording) {
    recordingOptions_->setEnabled(!recording);
    setOpacity(recordingOptions_, recording ? 0.5 : 1);
}

// The handlers hold references to the models themselves, not to locals of this function, so the
// models have to outlive the switches. The desktop-icons switch reads its state from the
// preferences but writes through the controller; the other three write to the object they read
// from.
QWidget* ScreenOptions::buildRecordingOptions() {
    ScreenRecorder& recorder = models_.recorder;
    AppPreferences& preferences = models_.preferences;
    ScreenTabController& controller = models_.controller;
    recordingOptions_ = GlassSurface::panel(12, this);
    recordingOptions_->setObjectName(QStringLiteral("recordingOptions"));
    auto* rows = new QVBoxLayout(recordingOptions_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const std::array<QWidget*, 4> toggles{
        toggleRow(QStringLiteral("System audio"), QStringLiteral("Records what the computer plays"),
                  recorder.includesAudio(), [&recorder](bool on) { recorder.setIncludesAudio(on); },
                  QStringLiteral("systemAudio")),
        toggleRow(QStringLiteral("Show pointer"), QStringLiteral("Includes the mouse cursor"), recorder.showsCursor(),
                  [&recorder](bool on) { recorder.setShowsCursor(on); }, QStringLiteral("showPointer")),
        toggleRow(QStringLiteral("Hide desktop icons"),
                  options_.canHideIcons ? QStringLiteral("Clears the desktop now, and for recordings")
                                        : QStringLiteral("Not available on this desktop."),
                  preferences.hidesDesktopIcons(), [&controller](bool on) { controller.setHidesDesktopIcons(on); },
                  QStringLiteral("hideDesktopIcons")),
        toggleRow(QStringLiteral("Silence notifications"), QStringLiteral("Turns on Do Not Disturb while recording"),
                  preferences.silencesDuringRecording(),
                  [&preferences](bool on) { preferences.setSilencesDuringRecording(on); },
                  QStringLiteral("silenceNotifications")),
    };
    // A desktop that gives us no way to hide its icons keeps the row, and
    // the stored setting, but the switch promises nothing there.
    toggles[2]->setEnabled(options_.canHideIcons);
    // A divider goes before each row but the first, so four rows get three dividers and none at
    // the panel's edges.
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        if (i > 0) rows->addWidget(divider(12, Palette::hairline(), recordingOptions_));
        rows->addWidget(toggles[i]);
    }
    return recordingOptions_;
}

// Symbols and texts are children of one button that fills the panel, so the card has a single
// click target. The click only tells the controller; no dialog is opened from here.
QWidget* ScreenOptions::buildShortcutsCard() {
    auto* panel = GlassSurface::panel(12);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new PlainRowButton(panel);
    button->setObjectName(QStringLiteral("shortcutsCard"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(9);
    row->addWidget(symbol(QStringLiteral("keyboard"), 12, Palette::accent(), button));
    row->addWidget(labelBlock(QStringLiteral("Keyboard shortcuts"), QStringLiteral("View and change every capture shortcut"),
                              12, QFont::Normal, nullptr, button));
    row->addStretch(1);
    row->addWidget(symbol(QStringLiteral("chevron.right"), 9, Palette::dim().in(this), button));
    connect(button, &QAbstractButton::clicked, &models_.controller, &ScreenTabController::showShortcuts);
    layout->addWidget(button);
    return panel;
}

// The menus are made first, each with its own wiring, and then placed among the switches in
// `items`. They listen to activated(), which Qt emits only for a choice by the user, so the
// setCurrentIndex() calls here and in refreshDwell() write nothing back to the preferences.
QWidget* ScreenOptions::buildScreenshotCard() {
    AppPreferences& preferences = models_.preferences;
    auto* card = GlassSurface::panel(12);
    card->setObjectName(QStringLiteral("screenshotSettings"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // A `spacing` below zero keeps the layout's default and adds no gap; otherwise it is set and 8
    // more pixels go before the menu. A `fixedWidth` of 0 sizes the menu to its contents. So -1
    // and 130 give a default-spaced row with a 130-pixel menu, 10 and 0 a wider-spaced one that
    // fits its entries. `subtitle` may be null; when given, it receives the label for later
    // updates.
    const auto menuRow = [card](const QString& title, QLabel** subtitle, const QString& subtitleText,
                                      QComboBox* box, int spacing, int fixedWidth) {
        auto* row = new QWidget(card);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 9, 12, 9);
        if (spacing >= 0) layout->setSpacing(spacing);
        layout->addWidget(labelBlock(title, subtitleText, 12, QFont::Normal, subtitle, row));
        layout->addStretch(1);
        if (spacing >= 0) layout->addSpacing(8);
        box->setParent(row);
        box->setAccessibleName(title);
        if (fixedWidth > 0) box->setFixedWidth(fixedWidth);
        else box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->addWidget(box);
        return row;
    };

    // Each menu lists its choices in their enum's order: an entry's index is its choice's.
    const std::array cornerLabels{QStringLiteral("Bottom right"), QStringLiteral("Bottom left"),
                                  QStringLiteral("Top right"), QStringLiteral("Top left"), QStringLiteral("Centre")};
    // The menu's index is used directly in kAllPreviewCorners, so a sixth corner without a label
    // stops the build here. Only the count is checked: the order of the labels has to be kept by
    // hand.
    static_assert(cornerLabels.size() == kAllPreviewCorners.size());
    std::vector<std::pair<QVariant, QString>> corners;
    for (const QString& label : cornerLabels) corners.emplace_back(QVariant(), label);
    QComboBox* corner = menu(corners, card);
    corner->setObjectName(QStringLiteral("previewCorner"));
    corner->setCurrentIndex(choiceIndex(kAllPreviewCorners, preferences.previewCorner()));
    connect(corner, &QComboBox::activated, this, [&preferences](int index) {
        preferences.setPreviewCorner(kAllPreviewCorners.at(static_cast<std::size_t>(index)));
    });

    const std::array stackLabels{QStringLiteral("Fanned out"), QStringLiteral("Piled up")};
    static_assert(stackLabels.size() == kAllPreviewStacks.size());
    QComboBox* stacking = menu({{QVariant(), stackLabels[0]}, {QVariant(), stackLabels[1]}}, card);
    stacking->setObjectName(QStringLiteral("previewStack"));
    stacking->setCurrentIndex(choiceIndex(kAllPreviewStacks, preferences.previewStack()));
    connect(stacking, &QComboBox::activated, this, [&preferences](int index) {
        preferences.setPreviewStack(kAllPreviewStacks.at(static_cast<std::size_t>(index)));
    });

    // This menu carries its value in the item data, where the two above go by index. No stored
    // choice is selected yet; that waits for the constructor's call of refreshDwell().
    dwell_ = menu(kDwellChoices, card);
    QComboBox* dwell = dwell_;
    dwell->setObjectName(QStringLiteral("previewSeconds"));
    // Picking "10s", index 2, reads 10.0 from the item data and stores it. The subtitle is not
    // touched here: it follows through previewSecondsChanged.
    connect(dwell, &QComboBox::activated, this,
            [dwell, &preferences](int index) { preferences.setPreviewSeconds(dwell->itemData(index).toDouble()); });

    // The order here is the order on screen. Building the list also has side effects: menuRow()
    // fills dwellSubtitle_, which the next statement uses, and folderRow() fills the two FolderRow
    // members.
    const std::vector<QWidget*> items{
        toggleRow(QStringLiteral("Copy to the clipboard"), QStringLiteral("As well as saving it"),
                  preferences.screenshotCopiesToClipboard(),
                  [&preferences](bool on) { preferences.setScreenshotCopiesToClipboard(on); },
                  QStringLiteral("copyToClipboard")),
        toggleRow(QStringLiteral("Add to Photos"), QStringLiteral("They always appear in this app's Library"),
                  preferences.screenshotsGoToPhotos(),
                  [&preferences](bool on) { preferences.setScreenshotsGoToPhotos(on); }, QStringLiteral("addToPhotos")),
        menuRow(QStringLiteral("Preview corner"), nullptr, QStringLiteral("Where a new capture appears"), corner, -1, 130),
        menuRow(QStringLiteral("Several at once"), nullptr, QStringLiteral("How previews sit when more than one is up"),
                stacking, 10, 0),
        menuRow(QStringLiteral("Preview stays for"), &dwellSubtitle_,
                ScreenTabTexts::previewDuration(preferences.previewSeconds()), dwell, -1, 130),
        toggleRow(QStringLiteral("Freeze the screen"), QStringLiteral("Holds it still while you drag out a region"),
                  preferences.freezesScreenForRegion(),
                  [&preferences](bool on) { preferences.setFreezesScreenForRegion(on); },
                  QStringLiteral("freezeScreen")),
        folderRow(QStringLiteral("Save screenshots to"), false),
        folderRow(QStringLiteral("Save recordings to"), true),
    };
    dwellSubtitle_->setObjectName(QStringLiteral("dwellSubtitle"));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) rows->addWidget(divider(12, Palette::hairline(), card));
        rows->addWidget(items[i]);
    }
    return card;
}

// `recordings` picks the object name, the preference that is written and the member that remembers
// the widgets. The path label starts empty and the reset button visible; refreshFolders() settles
// both.
QWidget* ScreenOptions::folderRow(const QString& title, bool recordings) {
    auto* row = new QWidget;
    row->setObjectName(recordings ? QStringLiteral("recordingFolder") : QStringLiteral("screenshotFolder"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    auto* block = new QWidget(row);
    auto* labels = new QVBoxLayout(block);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(2);
    labels->addWidget(text(title, 12, QFont::Normal, Palette::chrome(), block));
    auto* path = new HeadElidedLabel(block);
    path->setObjectName(QStringLiteral("folderPath"));
    QFont font = path->font();
    font.setPixelSize(10);
    path->setFont(font);
    setInk(path, Palette::dim().in(this));
    labels->addWidget(path);
    // An Ignored width lets the layout shrink the block below the natural width of its text, so a
    // long path is elided instead of pushing the buttons aside. The stretch of 1 then gives the
    // block the room the buttons leave.
    block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(block, 1);
    layout->addSpacing(8);

    auto* reset = new PlainRowButton(row);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setToolTip(QStringLiteral("Back to the Orlune folder"));
    reset->setAccessibleName(QStringLiteral("Back to the Orlune folder"));
    auto* resetLayout = new QHBoxLayout(reset);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    auto* disc = new FilledCapsule(Palette::recess(), reset);
    disc->setFixedSize(20, 20);
    auto* discLayout = new QHBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    discLayout->addWidget(symbol(QStringLiteral("arrow.uturn.backward"), 9, Palette::dim().in(this), disc), 0,
                          Qt::AlignCenter);
    resetLayout->addWidget(disc);
    // Resetting stores the output directory as an ordinary path, asked for at the moment of the
    // click. The label and this button's visibility change afterwards, through the preference's
    // signal and refreshFolders().
    connect(reset, &QAbstractButton::clicked, this, [this, recordings] {
        const QString captures = CaptureFileNaming::outputDirectory();
        if (recordings) {
            models_.preferences.setRecordingPath(captures);
        } else {
            models_.preferences.setScreenshotPath(captures);
        }
    });
    layout->addWidget(reset);

    auto* choose = new CapsuleButton(QStringLiteral("Choose…"), CapsuleButton::Style::recessed, CapsuleButton::Size::field, row);
    choose->setObjectName(QStringLiteral("chooseButton"));
    connect(choose, &QAbstractButton::clicked, this, [this, title, recordings] { chooseFolder(title, recordings); });
    layout->addWidget(choose);
    (recordings ? recordingFolder_ : screenshotFolder_) = FolderRow{path, reset};
    return row;
}

// The question carries the folder now in use. The answer comes through whenReady(), possibly after
// this function has returned, so `recordings` is captured by value. An empty answer means no
// folder was chosen and leaves the setting as it was.
void ScreenOptions::chooseFolder(const QString& title, bool recordings) {
    const FolderQuestion question{
        title, recordings ? models_.preferences.recordingDirectory() : models_.preferences.screenshotDirectory(),
        QStringLiteral("Choose"), QStringLiteral("folderDialog"), options_.nativeDialogs};
    whenReady(askFolder(question, window()), this, [this, recordings](const std::optional<QString>& folder) {
        if (!folder) return;
        if (recordings) {
            models_.preferences.setRecordingPath(*folder);
        } else {
            models_.preferences.setScreenshotPath(*folder);
        }
    });
}

// Reads both directories afresh whichever path changed, so it needs no argument and serves both
// signals and the constructor. Each row's reset button is judged on its own, by comparing that
// row's folder with the output directory.
void ScreenOptions::refreshFolders() {
    const QString captures = CaptureFileNaming::outputDirectory();
    const std::array rows{std::pair{&screenshotFolder_, models_.preferences.screenshotDirectory()},
                          std::pair{&recordingFolder_, models_.preferences.recordingDirectory()}};
    for (const auto& [row, folder] : rows) {
        // The end of a long path matters most: it is kept, the start elided.
        const QString shown = ScreenTabTexts::displayPath(folder);
        // The label may show only the end of the path, so the tooltip carries the whole text.
        row->path->setToolTip(shown);
        row->path->setText(shown);
        row->reset->setVisible(ScreenTabTexts::showsReset(folder, captures));
    }
}

// Exact comparison works because the choices are whole numbers, which a double holds without
// rounding: 15.0 selects index 3. A stored 8.0 matches no entry, so the index stays -1 and the
// menu shows no choice, while the subtitle is still worked out from the stored value.
void ScreenOptions::refreshDwell() {
    const double seconds = models_.preferences.previewSeconds();
    dwellSubtitle_->setText(ScreenTabTexts::previewDuration(seconds));
    int index = -1;
    for (int i = 0; i < dwell_->count(); ++i) {
        if (dwell_->itemData(i).toDouble() == seconds) index = i;
    }
    dwell_->setCurrentIndex(index);
}
