/*
 * Builds the scrolling page where a recording source is picked and a recording started, and keeps
 * it in step with the recorder and the tab's controller. Clicks go out to those two; their change
 * signals come back to rebuild and refresh methods, which read the current state afresh instead of
 * tracking differences. The list, target and hint updates all end in refreshRecording(), which
 * settles titles, locks and opacity. A palette change replaces the whole page, so the widget
 * pointers in the members belong to the newest page only. Dialogs come from hooks, one at a time.
 */
#include "screen_ui/screen_screen.h"

#include "core/app_preferences.h"
#include "library/thumbnail_cache.h"
#include "platform/screen/display_map.h"
#include "screen/region_picking.h"
#include "screen/screen_recorder.h"
#include "screen_ui/desktop_hygiene.h"
#include "screen_ui/screen_options.h"
#include "screen_ui/screen_tab_controller.h"
#include "screen_ui/screen_tab_texts.h"
#include "screen_ui/screen_tab_widgets.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/choice_capsule.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_surface.h"
#include "ui/painting/palette.h"
#include "ui/sheets/sheet.h"
#include "ui/controls/thumbnail.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace {

using namespace ScreenTabWidgets;

// Widest the content column gets, in pixels. The layout centres it on anything wider: on a page of
// 1500 pixels it starts 200 from the left.
constexpr int kMaxColumnWidth = 1100;

// The shortcut hint: the combination on a recessed capsule.
QWidget* shortcutHint(const QString& combination, QWidget* parent) {
    // The combination may be empty. The capsule is made all the same, so that refreshHints() has a
    // label to fill later, and the callers decide whether it shows.
    auto* capsule = new FilledCapsule(Palette::recess(), parent);
    auto* row = new QHBoxLayout(capsule);
    row->setContentsMargins(9, 5, 9, 5);
    QLabel* label = text(combination, 11.5, QFont::Medium, Palette::chrome(), capsule);
    // hintText() and refreshHints() find the label again by this name; no pointer to it is kept.
    label->setObjectName(QStringLiteral("shortcutText"));
    row->addWidget(label);
    capsule->setObjectName(QStringLiteral("shortcutHint"));
    return capsule;
}

// The hint has to come from shortcutHint(), since the label found by name is dereferenced at once.
QString hintText(const QWidget* hint) { return hint->findChild<QLabel*>(QStringLiteral("shortcutText"))->text(); }

// A row may be the one whose click led here: it leaves the list now and is
// deleted once its click has returned.
void dropRow(QWidget* row) {
    // A layout item that holds no widget, such as a spacer, hands over null.
    if (!row) return;
    // A widget without a parent counts as a window of its own, so the row is hidden before it is
    // detached. Once detached it is also out of reach of findChild(), though its deletion is still
    // to come.
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
}

}  // namespace

// The order matters. The controller exists before buildPage(), because the builders connect
// buttons to it and hand it to ScreenOptions. The page exists before the recorder's signals are
// connected, because their slots write to its widgets. refreshAll() comes last and fills the blank
// labels and lists.
ScreenScreen::ScreenScreen(const Models& models, Hooks hooks, QWidget* parent)
    : QWidget(parent), models_(models), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("screenScreen"));
    // This hook is called without a check, unlike the publish, hint, tray and dialog hooks, so it
    // has to be set. The picker it returns passes to the controller.
    std::unique_ptr<RegionPicking> picker = hooks_.picker();
    controller_ = std::make_unique<ScreenTabController>(
        ScreenTabController::Models{models_.recorder, models_.gallery, models_.library, models_.state,
                                    models_.thumbnails, models_.profiles, models_.preferences, models_.hygiene},
        std::move(picker));
    connect(controller_.get(), &ScreenTabController::recordingStored, this, [this] {
        if (hooks_.publish) hooks_.publish();
    });
    controller_->observeCommands(models_.commands);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("screenScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    showPage(buildPage());

    ScreenRecorder& recorder = models_.recorder;
    // These connections end at this widget, not at the page, so they outlast a page replaced by
    // changeEvent(). The slots reach the new widgets through the members.
    connect(&recorder, &ScreenRecorder::permissionDeniedChanged, this, &ScreenScreen::refreshPermission);
    connect(&recorder, &ScreenRecorder::targetChanged, this, &ScreenScreen::refreshTarget);
    connect(&recorder, &ScreenRecorder::availableDisplaysChanged, this, [this] {
        rebuildDisplays();
        refreshRecording();
    });
    // A new selection rebuilds the list, because the check mark and the accent colour are built
    // into the rows and not updated in place. The window list works the same way.
    connect(&recorder, &ScreenRecorder::selectedDisplayIDChanged, this, &ScreenScreen::rebuildDisplays);
    connect(&recorder, &ScreenRecorder::availableWindowsChanged, this, &ScreenScreen::rebuildWindows);
    connect(&recorder, &ScreenRecorder::windowChoiceChanged, this, &ScreenScreen::rebuildWindows);
    connect(&recorder, &ScreenRecorder::selectedWindowIDChanged, this, &ScreenScreen::rebuildWindows);
    connect(&recorder, &ScreenRecorder::isRecordingChanged, this, &ScreenScreen::refreshRecording);
    connect(&recorder, &ScreenRecorder::isStartingChanged, this, &ScreenScreen::refreshRecording);
    // Each step of the clock runs the whole of refreshRecording(), so that method should only set
    // properties and never rebuild rows.
    connect(&recorder, &ScreenRecorder::elapsedChanged, this, &ScreenScreen::refreshRecording);
    connect(controller_.get(), &ScreenTabController::messageChanged, this, &ScreenScreen::refreshMessage);
    connect(controller_.get(), &ScreenTabController::justRecordedChanged, this, &ScreenScreen::rebuildCard);
    connect(controller_.get(), &ScreenTabController::sheetChanged, this, &ScreenScreen::showSheet);

    refreshAll();
}

// The dialog hooks are given the window, not this widget, so an open sheet is not left to go with
// this widget's children. deleteLater() lets a handler of the dialog that is still running return
// first.
ScreenScreen::~ScreenScreen() {
    if (sheet_) sheet_->deleteLater();
}

// QScrollArea owns its widget and deletes the previous page inside setWidget(), at once. The new
// page is built before this call, so the members set by buildPage() no longer point into the old
// one when it goes.
void ScreenScreen::showPage(QWidget* page) {
    scroll_->setWidget(page);
    // setWidget() fills the page with the window colour: the backdrop is to show through.
    page->setAutoFillBackground(false);
}

// Creates the sections and stores the pointers the refresh methods work with, but settles no
// state: until refreshAll() runs, the lists are empty and every section counts as visible.
// Sections made without a parent get the column as theirs when they are added to its layout.
QWidget* ScreenScreen::buildPage() {
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("screenColumn"));
    column->setMaximumWidth(kMaxColumnWidth);
    centring->addWidget(column, 1);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);

    permissionCard_ = buildPermissionCard();
    sources_ = buildSources();
    record_ = buildRecordSection();
    auto* cardHolder = new QWidget(column);
    // The saved-recording card has a holder of its own, so rebuildCard() can add and remove it
    // without disturbing the order of the sections around it.
    cardSlot_ = new QVBoxLayout(cardHolder);
    cardSlot_->setContentsMargins(0, 0, 0, 0);
    message_ = text({}, 11, QFont::Normal, Palette::dim(), column);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    options_ = new ScreenOptions({*controller_, models_.recorder, models_.preferences},
                                 {models_.hygiene.canHideIcons(), hooks_.nativeDialogs}, column);
    const std::initializer_list<QWidget*> sections{permissionCard_, sources_, record_, cardHolder, message_, options_};
    for (QWidget* section : sections)
        stack->addWidget(section);
    // Takes up the spare height when the viewport is taller than the content, which keeps the
    // sections at the top at their own height.
    stack->addStretch(1);
    return page;

}

// Needs a complete page, since the two rebuilds already run refreshRecording() on the way, which
// touches the sources, the record section and the options. The saved card is not covered;
// changeEvent() rebuilds it separately.
void ScreenScreen::refreshAll() {
    rebuildDisplays();
    rebuildWindows();
    refreshPermission();
    refreshTarget();
    refreshRecording();
    refreshMessage();
}

void ScreenScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || rebuildPending_) return;
    // Every text and symbol of the page is coloured for one appearance: the
    // page is built again for the new one, once the change has reached
    // every widget of the old page.
    rebuildPending_ = true;
    // The pending flag folds a burst into one rebuild: three palette events before the timer fires
    // still build one page. It is cleared first, so a change that comes later schedules a new
    // rebuild. With this widget as context, the call is dropped if the widget is destroyed before
    // it runs.
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        // Has to be read before showPage() deletes the old page. setValue() at the end clamps it
        // to the range the scroll bar has by then.
        const int scrolled = scroll_->verticalScrollBar()->value();
        // refreshPermission() and rebuildCard() both use card_ whenever it is set, and after
        // showPage() they would reach a deleted widget.
        card_ = nullptr;  // it goes with the old page
        showPage(buildPage());
        refreshAll();
        rebuildCard();
        scroll_->verticalScrollBar()->setValue(scrolled);
    });
}

// Takes the place of the sources, the record section and the options while the recorder reports
// that permission is denied; refreshPermission() makes the swap. "Check Again" only asks the
// recorder to look again, and the page changes when permissionDeniedChanged arrives.
QWidget* ScreenScreen::buildPermissionCard() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("permissionCard"));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 40, 0, 0);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignHCenter);
    stack->addWidget(symbol(QStringLiteral("lock.display"), 38, Palette::dim().in(this), card), 0, Qt::AlignHCenter);
    stack->addWidget(text(QStringLiteral("Screen Recording is off"), 14, QFont::DemiBold, Palette::chrome(), card), 0,
                     Qt::AlignHCenter);
    QLabel* body = text(
        QStringLiteral("This session does not let apps record the screen. Log in to an X11 session, then come back."),
        11, QFont::Normal, Palette::dim(), card);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    // A fixed width lets the wrapped lines take the height they need.
    body->setFixedWidth(300);
    stack->addWidget(body, 0, Qt::AlignHCenter);
    auto* again = new CapsuleButton(QStringLiteral("Check Again"), CapsuleButton::Style::link, CapsuleButton::Size::text, card);
    again->setObjectName(QStringLiteral("checkAgainButton"));
    connect(again, &QAbstractButton::clicked, this, [this] { models_.recorder.refreshDisplays(); });
    stack->addWidget(again, 0, Qt::AlignHCenter);
    return card;
}

// Both lists are built up front and refreshTarget() shows one of them. Their panels start with
// empty layouts, which rebuildDisplays() and rebuildWindows() fill with rows.
QWidget* ScreenScreen::buildSources() {
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);

    targetSwitch_ = new ChoiceCapsule({QStringLiteral("Whole Screen"), QStringLiteral("One Window")},
                                      CapsuleButton::Size::field, ChoiceCapsule::Fit::filling, box);
    targetSwitch_->setObjectName(QStringLiteral("targetSwitch"));
    // Segment 0 is the whole screen and any other is one window, after the order of the labels
    // above. refreshTarget() maps the target back to a segment, so both have to change together.
    connect(targetSwitch_, &ChoiceCapsule::chosen, this, [this](int segment) {
        models_.recorder.setTarget(segment == 0 ? ScreenRecorder::Target::display : ScreenRecorder::Target::window);
    });
    stack->addWidget(targetSwitch_);

    // The display list.
    displayList_ = new QWidget(box);
    displayList_->setObjectName(QStringLiteral("displayList"));
    auto* displays = new QVBoxLayout(displayList_);
    displays->setContentsMargins(0, 0, 0, 0);
    displays->setSpacing(8);
    displays->addWidget(header(QStringLiteral("DISPLAY"), displayList_));
    displaysEmpty_ = text(QStringLiteral("Looking for displays…"), 11, QFont::Normal, Palette::dim(), displayList_);
    displays->addWidget(displaysEmpty_);
    displayPanel_ = GlassSurface::panel(12, displayList_);
    displayPanel_->setObjectName(QStringLiteral("displayPanel"));
    // A layout constructed on a widget installs itself there, so no variable is needed;
    // rebuildDisplays() fetches it again through layout().
    new QVBoxLayout(displayPanel_);
    displayPanel_->layout()->setContentsMargins(0, 0, 0, 0);
    displayPanel_->layout()->setSpacing(0);
    displays->addWidget(displayPanel_);
    stack->addWidget(displayList_);

    // The window list.
    windowList_ = new QWidget(box);
    windowList_->setObjectName(QStringLiteral("windowList"));
    auto* windows = new QVBoxLayout(windowList_);
    windows->setContentsMargins(0, 0, 0, 0);
    windows->setSpacing(8);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(header(QStringLiteral("WINDOW"), windowList_));
    headerRow->addStretch(1);
    auto* refresh = new CapsuleButton(QStringLiteral("Refresh"), CapsuleButton::Style::link, CapsuleButton::Size::text,
                                      windowList_);
    refresh->setFont(pixelFont(refresh->font(), 10, QFont::Normal));
    refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { models_.recorder.refreshDisplays(); });
    headerRow->addWidget(refresh);
    windows->addLayout(headerRow);
    windowsEmpty_ = text(ScreenTabTexts::noWindowsListed(models_.recorder.windowChoice()), 11, QFont::Normal,
                         Palette::dim(), windowList_);
    windowsEmpty_->setObjectName(QStringLiteral("windowsEmpty"));
    windowsEmpty_->setWordWrap(true);
    windows->addWidget(windowsEmpty_);
    auto* panel = GlassSurface::panel(12, windowList_);
    // This member is the glass panel around the scroll area, not the area that bears the name
    // "windowScroll". Hiding, locking or dimming it therefore covers the frame and the rows
    // together.
    windowScroll_ = panel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(panel);
    scroller->setObjectName(QStringLiteral("windowScroll"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // The panel grows with its rows up to this height; a longer list scrolls inside it, apart from
    // the page's own scrolling.
    scroller->setMaximumHeight(190);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    windowPanel_ = new QWidget;
    windowPanel_->setObjectName(QStringLiteral("windowPanel"));
    windowPanel_->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(windowPanel_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    scroller->setWidget(windowPanel_);
    panelLayout->addWidget(scroller);
    windows->addWidget(panel);
    windowNote_ = text(
        QStringLiteral("Only this window is recorded. Anything you do in other apps stays out of the capture."), 10,
        QFont::Normal, Palette::dim(), windowList_);
    windowNote_->setWordWrap(true);
    windows->addWidget(windowNote_);
    stack->addWidget(windowList_);
    return box;
}

// The title, subtitle and clock are left blank for refreshRecording() to fill. The shortcut
// combinations are read once here and again only in refreshHints(), so a change made anywhere else
// shows after one of those two runs.
QWidget* ScreenScreen::buildRecordSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("recordSection"));
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(header(QStringLiteral("RECORD"), section));
    auto* card = GlassSurface::panel(12, section);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    recordRow_ = new PlainRowButton(card);
    recordRow_->setObjectName(QStringLiteral("recordRow"));
    auto* row = new QHBoxLayout(recordRow_);
    row->setContentsMargins(13, 11, 13, 11);
    row->setSpacing(11);
    glyph_ = new RecordGlyph(recordRow_);
    row->addWidget(glyph_);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    recordTitle_ = text({}, 12.5, QFont::Medium, Palette::chrome(), recordRow_);
    recordTitle_->setObjectName(QStringLiteral("recordTitle"));
    recordSubtitle_ = text({}, 10, QFont::Normal, Palette::dim(), recordRow_);
    recordSubtitle_->setObjectName(QStringLiteral("recordSubtitle"));
    labels->addWidget(recordTitle_);
    labels->addWidget(recordSubtitle_);
    row->addLayout(labels);
    row->addStretch(1);
    row->addSpacing(8);
    clock_ = new QWidget(recordRow_);
    auto* clockRow = new QHBoxLayout(clock_);
    clockRow->setContentsMargins(0, 0, 0, 0);
    clockRow->setSpacing(6);
    auto* dot = new FilledCapsule(adaptive(Palette::recording(), Palette::recording()), clock_);
    dot->setFixedSize(7, 7);
    clockRow->addWidget(dot);
    clockText_ = text({}, 13, QFont::DemiBold, adaptive(Qt::white, Qt::white), clock_);
    clockText_->setObjectName(QStringLiteral("clock"));
    QFont mono = clockText_->font();
    // Digits of equal width keep the clock from shifting as it counts. The style hint lets Qt fall
    // back to another fixed-width font where no family has this name.
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    clockText_->setFont(mono);
    clockRow->addWidget(clockText_);
    row->addWidget(clock_);
    // Without a hook the combination is empty, but the badge is still created, because
    // refreshRecording() and refreshHints() use it without a null check.
    toggleHint_ = shortcutHint(hooks_.toggleHint ? hooks_.toggleHint() : QString(), recordRow_);
    row->addWidget(toggleHint_);
    connect(recordRow_, &QAbstractButton::clicked, controller_.get(), &ScreenTabController::toggle);
    rows->addWidget(recordRow_);

    rows->addWidget(divider(12, Palette::hairline(), card));

    regionRow_ = new PlainRowButton(card);
    regionRow_->setObjectName(QStringLiteral("regionRow"));
    auto* region = new QHBoxLayout(regionRow_);
    region->setContentsMargins(13, 11, 13, 11);
    region->setSpacing(11);
    QLabel* finder = symbol(QStringLiteral("viewfinder"), 14, Palette::dim().in(this), regionRow_);
    finder->setFixedWidth(30);
    region->addWidget(finder);
    region->addWidget(labelBlock(QStringLiteral("Record a region"), QStringLiteral("Drag out a rectangle to record"),
                                 12.5, QFont::Medium, nullptr, regionRow_));
    region->addStretch(1);
    region->addSpacing(8);
    regionHint_ = shortcutHint(hooks_.regionHint ? hooks_.regionHint() : QString(), regionRow_);
    region->addWidget(regionHint_);
    // The region badge's visibility is set only here and in refreshHints(). The record row's badge
    // needs no such line, as refreshRecording() decides it each time.
    if (hintText(regionHint_).isEmpty()) regionHint_->hide();
    connect(regionRow_, &QAbstractButton::clicked, controller_.get(), &ScreenTabController::recordRegion);
    rows->addWidget(regionRow_);
    stack->addWidget(card);
    return section;
}

// Empties the panel and builds a row button for each display, with a divider before all but the
// first: three displays give three rows and two dividers, all of which the next call drops again.
void ScreenScreen::rebuildDisplays() {
    QLayout* rows = displayPanel_->layout();
    // takeAt hands the item over; the row's widget goes with dropRow.
    while (const std::unique_ptr<QLayoutItem> item{rows->takeAt(0)}) dropRow(item->widget());
    const ScreenRecorder& recorder = models_.recorder;
    // Made anew on each call from the screens Qt knows at that moment, so nothing about a screen
    // is held here after it may have been unplugged.
    const DisplayMap map(recorder.availableDisplays(), QGuiApplication::screens());
    const auto list = ScreenTabTexts::displayRows(recorder.availableDisplays(), map, DisplayMap::mainScreen(),
                                                  recorder.selectedDisplayID());
    // Exactly one of the two is visible: the placeholder text while there are no rows, the panel
    // otherwise.
    displaysEmpty_->setVisible(list.empty());
    displayPanel_->setVisible(!list.empty());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ScreenTabTexts::DisplayRow& entry = list[i];
        if (i > 0) rows->addWidget(divider(12, Palette::surface(), displayPanel_));
        auto* row = new PlainRowButton(displayPanel_);
        row->setObjectName(QStringLiteral("displayRow"));
        row->setAccessibleName(entry.name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(9);
        layout->addWidget(symbol(QStringLiteral("display"), 13,
                                 entry.selected ? Palette::accent() : Palette::dim().in(this), row));
        QString detail = entry.size;
        if (entry.isMain) detail += QStringLiteral("  ·  Main");
        layout->addWidget(labelBlock(entry.name, detail, 12, QFont::Normal, nullptr, row));
        layout->addStretch(1);
        if (entry.selected) layout->addWidget(symbol(QStringLiteral("checkmark.circle.fill"), 13, Palette::accent(), row));
        // The identifier is captured by value, because `entry` refers into a list that is gone by
        // the time of a click. The click changes only the recorder; the check mark moves when the
        // recorder's signal rebuilds the rows.
        connect(row, &QAbstractButton::clicked, this,
                [this, id = entry.displayID] { models_.recorder.setSelectedDisplayID(id); });
        rows->addWidget(row);
    }
    // The record row's subtitle takes in the number of displays, which may just have changed.
    refreshRecording();
}

// Works like rebuildDisplays(), but the text for an empty list depends on the recorder's window
// choice, so it is set again on each run. The note about what is recorded goes away with the rows.
void ScreenScreen::rebuildWindows() {
    QLayout* rows = windowPanel_->layout();
    // takeAt hands the item over; the row's widget goes with dropRow.
    while (const std::unique_ptr<QLayoutItem> item{rows->takeAt(0)}) dropRow(item->widget());
    const ScreenRecorder& recorder = models_.recorder;
    const auto& windows = recorder.availableWindows();
    windowsEmpty_->setText(ScreenTabTexts::noWindowsListed(recorder.windowChoice()));
    windowsEmpty_->setVisible(windows.empty());
    windowScroll_->setVisible(!windows.empty());
    windowNote_->setVisible(!windows.empty());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const ShareableWindow& window = windows[i];
        const bool selected = recorder.selectedWindowID() == window.windowID;
        if (i > 0) rows->addWidget(divider(11, Palette::surface(), windowPanel_));
        auto* row = new PlainRowButton(windowPanel_);
        row->setObjectName(QStringLiteral("windowRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(11, 11, 11, 11);
        layout->setSpacing(9);
        layout->addWidget(symbol(QStringLiteral("macwindow"), 12, selected ? Palette::accent() : Palette::dim().in(this), row));
        const QString owner = window.applicationName.isEmpty() ? QStringLiteral("Unknown") : window.applicationName;
        row->setAccessibleName(owner);
        QWidget* block = labelBlock(owner, window.title, 12, QFont::Normal, nullptr, row);
        // The list has no horizontal scroll bar, so a long window title must not decide the row's
        // width. Ignored lets the layout cut the block down to what the symbols leave.
        block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(block, 1);
        layout->addSpacing(6);
        if (selected) layout->addWidget(symbol(QStringLiteral("checkmark.circle.fill"), 12, Palette::accent(), row));
        connect(row, &QAbstractButton::clicked, this,
                [this, id = window.windowID] { models_.recorder.setSelectedWindowID(id); });
        rows->addWidget(row);
    }
    // Whether recording can be toggled depends on the selected window and the list of windows, and
    // either may be what changed.
    refreshRecording();
}

// Removes the card on show, then builds a new one if the controller holds a finished recording;
// without one the slot stays empty. The old card is deleted later and not at once, because a click
// on one of its own buttons may have led here.
void ScreenScreen::rebuildCard() {
    if (card_) {
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
    }
    const std::optional<GalleryItem>& item = controller_->justRecorded();
    if (!item) return;
    auto* card = GlassSurface::panel(12);
    card->setObjectName(QStringLiteral("savedCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(11, 11, 11, 11);
    row->setSpacing(11);
    auto* thumbnail = new Thumbnail(*item, models_.thumbnails, true, card);
    thumbnail->setFixedSize(68, 44);
    row->addWidget(thumbnail);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(text(QStringLiteral("Recording saved"), 12, QFont::DemiBold, Palette::chrome(), card));
    QLabel* size = text(ScreenTabTexts::fileSize(item->bytes), 10, QFont::Normal, Palette::dim(), card);
    size->setObjectName(QStringLiteral("savedSize"));
    labels->addWidget(size);
    row->addLayout(labels);
    row->addStretch(1);
    auto* edit = new CapsuleButton(QStringLiteral("Edit"), CapsuleButton::Style::accent, CapsuleButton::Size::small, card);
    edit->setObjectName(QStringLiteral("editButton"));
    connect(edit, &QAbstractButton::clicked, controller_.get(), &ScreenTabController::editJustRecorded);
    row->addWidget(edit);
    auto* close = new PlainRowButton(card);
    close->setObjectName(QStringLiteral("closeCardButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    auto* closeLayout = new QHBoxLayout(close);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    auto* disc = new FilledCapsule(Palette::surface(), close);
    disc->setFixedSize(22, 22);
    auto* discLayout = new QHBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    discLayout->addWidget(symbol(QStringLiteral("xmark"), 9, Palette::dim().in(this), disc), 0, Qt::AlignCenter);
    closeLayout->addWidget(disc);
    connect(close, &QAbstractButton::clicked, controller_.get(), &ScreenTabController::closeCard);
    row->addWidget(close);
    cardSlot_->addWidget(card);
    card_ = card;
}

// The permission card and the three working sections exclude each other. The saved card and the
// message are hidden as well while permission is denied; the message sees to that itself in
// refreshMessage(), and so has to be refreshed here.
void ScreenScreen::refreshPermission() {
    const bool denied = models_.recorder.permissionDenied();
    permissionCard_->setVisible(denied);
    for (QWidget* section : std::initializer_list<QWidget*>{sources_, record_, options_}) section->setVisible(!denied);
    refreshMessage();
    if (card_) card_->setVisible(!denied);
}

void ScreenScreen::refreshTarget() {
    const ScreenRecorder::Target target = models_.recorder.target();
    // The display target gives 0, the window target 1 and any other target -1, which is neither
    // segment. The window list shows for everything but the display target, that last case
    // included.
    const int segment = target == ScreenRecorder::Target::display ? 0 : target == ScreenRecorder::Target::window ? 1 : -1;
    targetSwitch_->setSelected(segment);
    displayList_->setVisible(target == ScreenRecorder::Target::display);
    windowList_->setVisible(target != ScreenRecorder::Target::display);
    refreshRecording();
}

// Works out the look of the record section, the source lists and the options from the recorder's
// present state alone, so it may be called from any signal, in any order and repeatedly.
void ScreenScreen::refreshRecording() {
    // Without the title label there is no record section to fill yet.
    if (!recordTitle_) return;
    const ScreenRecorder& recorder = models_.recorder;
    const bool recording = recorder.isRecording();
    glyph_->setRecording(recording);
    // Recording is tested before starting, so a recorder that reports both reads "Stop recording".
    recordTitle_->setText(recording                 ? QStringLiteral("Stop recording")
                          : recorder.isStarting() ? QStringLiteral("Starting…")
                                                  : QStringLiteral("Start recording"));
    // Without a trayShown hook the tray counts as not shown, and the test before the call keeps an
    // unset hook from being called.
    recordSubtitle_->setText(ScreenTabTexts::subtitle(recording, recorder.target(), recorder.availableDisplays().size(),
                                                      hooks_.trayShown && hooks_.trayShown()));
    // The clock and the shortcut badge take turns at the end of the row: the clock while
    // recording, the badge otherwise, and then only if it has a combination to show.
    clock_->setVisible(recording);
    clockText_->setText(ScreenTabTexts::clock(recorder.elapsed()));
    toggleHint_->setVisible(!recording && !hintText(toggleHint_).isEmpty());
    // Only the record row asks canToggle(), which also weighs the target, the selected window and
    // the windows on offer. The region row, the target switch and the lists go by the recording
    // state alone.
    const bool canToggle = ScreenTabTexts::canToggle(recording, recorder.target(), recorder.selectedWindowID(),
                                                     recorder.availableWindows(), recorder.windowChoice());
    recordRow_->setEnabled(canToggle);
    setOpacity(recordRow_, canToggle ? 1 : 0.4);
    regionRow_->setEnabled(!recording);
    setOpacity(regionRow_, recording ? 0.4 : 1);
    targetSwitch_->setEnabled(!recording);
    // The panels are locked, not the sections around them, so the headings and the window list's
    // Refresh button stay usable during a recording.
    for (QWidget* list : {displayPanel_, windowScroll_}) {
        list->setEnabled(!recording);
        setOpacity(list, recording ? 0.5 : 1);
    }
    options_->setRecording(recording);
}

// Visibility depends on two things, a message being there and permission not being denied, so both
// messageChanged and refreshPermission() lead here. The text is cleared when there is no message,
// so no old one is left in the hidden label.
void ScreenScreen::refreshMessage() {
    const std::optional<QString>& message = controller_->message();
    message_->setText(message.value_or(QString()));
    message_->setVisible(message.has_value() && !models_.recorder.permissionDenied());
}

// Writes the combinations into the labels that already exist, without building new badges. The
// record row's badge is left to refreshRecording() at the end, since it also depends on whether a
// recording runs.
void ScreenScreen::refreshHints() {
    // The shortcuts sheet may have changed a combination.
    const std::array hints{std::pair{toggleHint_, &hooks_.toggleHint}, std::pair{regionHint_, &hooks_.regionHint}};
    for (const auto& [hint, text] : hints) {
        // An unset hook leaves its label as it was built, which is empty.
        if (*text) hint->findChild<QLabel*>(QStringLiteral("shortcutText"))->setText((*text)());
    }
    // A shortcut the desktop holds no key for shows no badge.
    regionHint_->setVisible(!hintText(regionHint_).isEmpty());
    refreshRecording();
}

// Brings the dialog in line with the controller's sheet. No sheet closes the dialog that is up,
// and a sheet while a dialog is up changes nothing, so there is never a second one. Otherwise the
// hook for the sheet's kind makes the dialog.
void ScreenScreen::showSheet() {
    const auto& sheet = controller_->sheet();
    if (!sheet) {
        closeSheet(sheet_);
        return;
    }
    if (sheet_) return;
    QDialog* dialog = nullptr;
    if (sheet->kind == ScreenTabController::Sheet::Kind::editor) {
        if (hooks_.editor) dialog = hooks_.editor(sheet->item, window());
    } else if (hooks_.shortcuts) {
        dialog = hooks_.shortcuts(window());
    }
    // The hook was unset or returned nothing, but the controller still holds the sheet. It has to
    // be told to drop it, or it would count a sheet as open that no dialog can ever close.
    if (!dialog) {
        controller_->dismissSheet();
        return;
    }
    // sheet_ is cleared before dismissSheet(), because the controller's change can run showSheet()
    // again, which should then find no dialog to close. The hints are read last, once the sheet is
    // out of the way.
    openSheet(dialog, sheet_, this, [this] {
        sheet_ = nullptr;
        controller_->dismissSheet();
        refreshHints();
    });
}
