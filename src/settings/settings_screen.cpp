/*
 * Builds the settings screen: a tab bar over a scroll area that holds one column of groups, made
 * afresh for the shown tab and deleted when another is chosen. setTab() makes the exchange: it
 * builds the new column, puts a still picture in place of the old one and runs fade_ from 0 to 1,
 * whose changed signal drives the two opacities in opposite directions. As columns come and go,
 * the members that point into them are QPointers, while the icon switcher belongs to the screen
 * and is used again.
 */
#include "settings/settings_screen.h"

#include "core/app_preferences.h"
#include "core/icon_switcher.h"
#include "core/orlune_state.h"
#include "core/when_ready.h"
#include "settings/about_section.h"
#include "settings/app_icon/icon_picker.h"
#include "settings/appearance_section.h"
#include "settings/camera_tab.h"
#include "settings/general_section.h"
#include "settings/product_section.h"
#include "settings/settings_group.h"
#include "settings/settings_row.h"
#include "settings/settings_tab_bar.h"
#include "settings/shortcuts_section.h"
#include "settings/tray_section.h"
#include "settings/unavailable_section.h"
#include "settings/widget_help.h"
#include "settings/widgets_section.h"
#include "ui/animated_value.h"
#include "ui/controls/thinking_dots.h"
#include "ui/sheets/sheet.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

// The room around the content of the Look tab's cards.
constexpr int kCardPadding = 13;

Timing tabTiming() { return Timing::spring(0.22, 0.85); }

// Always installs a QVBoxLayout, which buildColumn() relies on when it casts the layout back. With
// a null parent the widget belongs to nobody until a layout or the scroll area adopts it.
QWidget* stack(QWidget* parent, int spacing) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// The holder adopts the content but has no parent itself, so the caller has to place it.
QWidget* padded(QWidget* content) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    layout->setSpacing(0);
    layout->addWidget(content);
    return holder;
}

}  // namespace

// The first column goes in without an opacity effect and without a fade: fade_ already rests at
// 1.0.
SettingsScreen::SettingsScreen(const Models& models, Hooks hooks, QWidget* parent)
    : QWidget(parent), models_(models), hooks_(std::move(hooks)), tabBar_(new SettingsTabBar(SettingsTab::look, this)),
      scroll_(new QScrollArea(this)), fade_(new AnimatedValue(1.0, this)) {
    setObjectName(QStringLiteral("settingsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 26, 16, 4);
    bar->addWidget(tabBar_);
    layout->addLayout(bar);
    scroll_->setObjectName(QStringLiteral("settingsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so with the horizontal bar off its contents have to
    // wrap or shrink to fit.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);
    connect(tabBar_, &SettingsTabBar::tabChosen, this, &SettingsScreen::setTab);
    connect(fade_, &AnimatedValue::changed, this, [this](double value) {
        // A spring can run past its target, so the value is held to the range of an opacity. At
        // 0.3 the column gets 0.3 and the picture 0.7; at 1.02 they get 1.0 and 0.0.
        const double shown = std::clamp(value, 0.0, 1.0);
        if (column_) {
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(column_->graphicsEffect()))
                effect->setOpacity(shown);
        }
        if (leaving_) {
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(leaving_->graphicsEffect()))
                effect->setOpacity(1.0 - shown);
        }
    });
    connect(fade_, &AnimatedValue::finished, this, [this] {
        // Removing the effect deletes it, and the column is painted directly again. Deleting the
        // picture clears leaving_, as it is a QPointer.
        if (column_) column_->setGraphicsEffect(nullptr);
        delete leaving_.data();
    });
    column_ = buildColumn(tab_);
    scroll_->setWidget(column_);
    column_->setAutoFillBackground(false);  // setWidget() turned it on: the backdrop shows through
}

void SettingsScreen::setTab(SettingsTab tab) {
    if (tab == tab_) return;
    // Stored before the bar is told, so that a call coming back for the same tab would stop at the
    // check above.
    tab_ = tab;
    tabBar_->setTab(tab);
    QWidget* column = buildColumn(tab);
    auto* effect = new QGraphicsOpacityEffect(column);
    effect->setOpacity(0.0);
    column->setGraphicsEffect(effect);
    // The old column's picture fades out over the new column as it fades in.
    delete leaving_.data();
    // The picture of an unfinished fade is deleted by now, so it can't be caught in this one. The
    // grab has to come before takeWidget(), which empties the viewport.
    const QPixmap shown = scroll_->viewport()->grab();
    // The scroll area hands its old column over: it goes at the end of this block.
    if (const std::unique_ptr<QWidget> old{scroll_->takeWidget()}) {
        auto* picture = new QLabel(scroll_->viewport());
        // The picture lies over the new column during the fade; clicks have to pass through it to
        // the controls below.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setPixmap(shown);
        picture->setGeometry(scroll_->viewport()->rect());
        auto* fading = new QGraphicsOpacityEffect(picture);
        fading->setOpacity(1.0);
        picture->setGraphicsEffect(fading);
        leaving_ = picture;
    }
    column_ = column;
    scroll_->setWidget(column);
    column->setAutoFillBackground(false);  // setWidget() turned it on: the backdrop shows through
    // setWidget() has just placed the new column in the viewport above the picture, which was made
    // earlier. leaving_ is null if there was no old column.
    if (leaving_) leaving_->raise();
    // Starts again from 0 even if an earlier fade was under way; otherwise the new column would
    // appear partly shown.
    fade_->setImmediately(0.0);
    fade_->animateTo(1.0, tabTiming());
}

// Returns a column without a parent; both callers hand it to the scroll area, which then owns it.
QWidget* SettingsScreen::buildColumn(SettingsTab tab) {
    QWidget* column = stack(nullptr, SettingsGroup::kColumnSpacing);
    column->setObjectName(QStringLiteral("settingsColumn"));
    column->setAutoFillBackground(false);
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    layout->setContentsMargins(16, 18, 16, 18);
    const auto add = [layout](QWidget* group) { layout->addWidget(group); };
    switch (tab) {
    case SettingsTab::look: add(lookGroups()); break;
    case SettingsTab::camera: {
        // A copy, so that moving it into the tab leaves hooks_ whole for the next time this tab is
        // built.
        CameraTab::FolderShower showFolder = hooks_.showFolder;
        if (!showFolder) showFolder = [](const QString& folder) { return FileManagerReveal::showFolder(folder); };
        add(new CameraTab({models_.state, models_.preferences, models_.capture, models_.library}, std::move(showFolder)));
        break;
    }
    case SettingsTab::menuBar:
        // The test for an empty hook comes first because calling an empty std::function throws.
        // The host is asked about at each build; later changes arrive through
        // setTrayHostPresent().
        traySection_ = new TraySection(models_.preferences, models_.commands,
                                       !hooks_.trayHostPresent || hooks_.trayHostPresent());
        add(traySection_);
        break;
    case SettingsTab::access: add(accessGroups()); break;
    case SettingsTab::about: add(aboutGroups()); break;
    }
    // Takes up the spare height, so that a short column keeps its groups at the top.
    layout->addStretch(1);
    return column;
}

QWidget* SettingsScreen::lookGroups() {
    QWidget* groups = stack(nullptr, SettingsGroup::kColumnSpacing);
    groups->layout()->addWidget(SettingsGroup::section(
        tr("Appearance"), padded(new AppearanceSection(models_.preferences, models_.colours, models_.commands)),
        groups));
    OrluneState* state = &models_.state;
    // The coordinator reads it as it takes a photo.
    SettingsRow* shutter = SettingsRow::toggle(
        tr("Shutter sound"), tr("A click when a photo is taken"),
        {[state] { return state->shutterSound(); }, [state](const bool& on) { state->setShutterSound(on); }});
    // The row is the receiver, so the connection ends when the column is deleted with it.
    connect(state, &OrluneState::shutterSoundChanged, shutter, &SettingsRow::refresh);
    groups->layout()->addWidget(SettingsGroup::section(tr("Sound"), padded(shutter), groups));
    groups->layout()->addWidget(appIconGroup());
    return groups;
}

// hooks_.open is passed on as it is, even when empty, whereas buildColumn() puts a default in
// place of an empty showFolder.
QWidget* SettingsScreen::aboutGroups() {
    QWidget* groups = stack(nullptr, SettingsGroup::kColumnSpacing);
    groups->layout()->addWidget(new GeneralSection(models_.preferences, models_.updates, groups));
    groups->layout()->addWidget(new UnavailableSection(models_.capture, groups));
    groups->layout()->addWidget(new AboutSection(models_.capture, models_.profiles, groups));
    groups->layout()->addWidget(new ProductSection(models_.preferences, hooks_.open, groups));
    return groups;
}

// Returns the group at once with the dots in it; the picker takes their place when the reading is
// done. Only readPictures() runs on the pool, and the widgets are made in the callback.
QWidget* SettingsScreen::appIconGroup() {
    // Busy dots until the pictures of the icons have been read on a worker.
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(13, 13, 13, 13);
    auto* loading = new ThinkingDots(6, 3, std::nullopt, tr("Loading the app icons"), holder);
    loading->setObjectName(QStringLiteral("iconsLoading"));
    holderLayout->addWidget(loading);
    QWidget* group = SettingsGroup::section(tr("App icon"), holder, nullptr);
    const QString folder = IconSwitcher::installedIconsFolder();
    whenReady(QtConcurrent::run(QThreadPool::globalInstance(), &IconPicker::readPictures, folder), holder,
              [this, holder, holderLayout, loading](const IconPicker::Pictures& pictures) {
                  // The switcher outlives the tab's column: it lives as long as the screen.
                  if (!iconSwitcher_) iconSwitcher_ = new IconSwitcher(models_.preferences, IconSwitcher::installedIconsFolder(), this);
                  // Deleting the dots also takes them out of the layout, so the picker has the
                  // holder to itself.
                  delete loading;
                  holderLayout->addWidget(new IconPicker(*iconSwitcher_, pictures, holder));
                  // Comes last, so that a listener finds iconSwitcher() set and the picker in
                  // place.
                  Q_EMIT iconsLoaded();
              });
    return group;
}

QWidget* SettingsScreen::accessGroups() {
    QWidget* groups = stack(nullptr, SettingsGroup::kColumnSpacing);
    groups->layout()->addWidget(new ShortcutsSection(models_.hotkeys));
    auto* widgets = new WidgetsSection;
    connect(widgets, &WidgetsSection::helpRequested, this, &SettingsScreen::showWidgetHelp);
    groups->layout()->addWidget(widgets);
    return groups;
}

WidgetHelp* SettingsScreen::widgetHelp() const { return widgetHelp_.data(); }

// traySection_ is null unless the tray tab is shown, and the change is then not kept: the next
// section asks the hook when it is built.
void SettingsScreen::setTrayHostPresent(bool present) {
    if (traySection_) traySection_->setTrayHostPresent(present);
}

void SettingsScreen::showWidgetHelp() {
    // One sheet at a time: further requests do nothing while widgetHelp_ points to a sheet, and it
    // turns null when that sheet is destroyed.
    if (widgetHelp_) return;
    openSheet(new WidgetHelp(this), widgetHelp_);
}
