/*
 * Builds the gallery tab's widgets and redraws them from the state a GalleryController holds.
 * Clicks and menu actions go to the controller as calls; it answers with change signals, and the
 * refresh slots read its current values again instead of keeping copies. The controller must exist
 * before the widgets, since the hero card and the capture shelf take its player and its list, and
 * starting values are drawn by hand once the signals are connected. The empty page, the other
 * shelves, the selection bar and the message row are made at first need, so code touching them
 * tests their pointers or goes through the function that makes them. Confirmations, the folder
 * chooser and the sheets open without blocking and report back through callbacks.
 */
#include "gallery_ui/gallery_screen.h"

#include "core/app_preferences.h"
#include "core/when_ready.h"
#include "editing/batch_export.h"
#include "gallery_ui/capture_cells.h"
#include "gallery_ui/capture_list_model.h"
#include "gallery_ui/capture_shelf_view.h"
#include "gallery_ui/deleted_shelf.h"
#include "gallery_ui/hero_card.h"
#include "gallery_ui/layout_toggle.h"
#include "gallery_ui/photos_shelf.h"
#include "gallery_ui/selection_bar.h"
#include "gallery_ui/shelf_picker.h"
#include "library/gallery.h"
#include "library/picture_loader.h"
#include "library/thumbnail_cache.h"
#include "media/movies/movie_player.h"
#include "services/transcription/transcript_sheet.h"
#include "services/transcription/transcription.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/ink_label.h"
#include "ui/controls/share_menu.h"
#include "ui/painting/banded_paint.h"
#include "ui/painting/palette.h"
#include "ui/sheets/ask_folder.h"
#include "ui/sheets/sheet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A label in the system font at a size in pixels (a fractional size keeps
// the application's size) and weight, in one of the palette's colours,
// following the colour scheme.
QLabel* textLabel(const QString& text, double pixels, QFont::Weight weight, AdaptiveColor colour, QWidget* parent) {
    auto* label = new InkLabel(text, colour, parent);
    QFont font = label->font();
    // 14 equals its floor and is set as 14 pixels; 10.5 has the floor 10, so the size is left
    // alone and only the weight changes.
    if (pixels == std::floor(pixels)) font.setPixelSize(int(pixels));
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// The empty page's picture: a symbol drawn in dim, drawn again when the
// colour scheme changes.
class DimSymbol final : public QLabel {
public:
    DimSymbol(QString name, QSize size, QWidget* parent) : QLabel(parent), name_(std::move(name)), size_(size) {
        // Paints at once, since no palette change need ever come; it reads name_ and size_, which
        // are set by then.
        redraw();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The colour is baked into the pixmap, so a new palette does not show until the symbol is
        // drawn again.
        if (event->type() == QEvent::PaletteChange) redraw();
    }

private:
    void redraw() {
        setPixmap(CaptureCells::symbol(name_, size_, Palette::dim().in(this), devicePixelRatioF()));
    }

    // Kept because each redraw asks for the symbol afresh by name and size.
    const QString name_;
    const QSize size_;
};

// The object name of each kind of confirmation, by which tests find it.
QString questionName(GalleryController::Confirmation::Kind kind) {
    // There is no default branch, so a compiler can warn when a new kind is added without a name
    // here.
    switch (kind) {
    case GalleryController::Confirmation::Kind::deleteOne: return QStringLiteral("deleteConfirmation");
    case GalleryController::Confirmation::Kind::deleteSelection: return QStringLiteral("bulkDeleteConfirmation");
    case GalleryController::Confirmation::Kind::emptyTrash: return QStringLiteral("emptyTrashConfirmation");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

}  // namespace

// Empty options still give a working tab: the constructor below fills in the loader and the folder
// dialog. Without an editor, though, asking to edit opens nothing (see showEditor).
GalleryScreen::GalleryScreen(const Models& models, QWidget* parent) : GalleryScreen(models, Options{}, parent) {}

GalleryScreen::GalleryScreen(const Models& models, Options options, QWidget* parent)
    : QWidget(parent), models_(models), options_(std::move(options)) {
    setObjectName(QStringLiteral("galleryScreen"));
    // Settled before any shelf exists, because deletedShelf() hands this loader on when it is
    // first called, perhaps much later.
    if (!options_.deletedLoader) options_.deletedLoader = &PictureLoader::loadCapture;
    GalleryController::Hooks hooks;
    hooks.trashClock = options_.trashClock;
    hooks.chooseFolder = options_.chooseFolder;
    // A chooser given in the options wins; otherwise the tab opens its own dialog. Capturing
    // `this` holds up because the controller that keeps the hook is owned by this screen.
    if (!hooks.chooseFolder)
        hooks.chooseFolder = [this](const QString& title, const QString& startFolder,
                                    GalleryController::FolderChosen chosen) {
            chooseFolderInDialog(title, startFolder, chosen);
        };
    hooks.confirm = [this](const GalleryController::Confirmation& question, std::function<void()> confirmed) {
        ask(question, std::move(confirmed));
    };
    // The hooks are moved in, so they must be complete before this line; later changes to the
    // local `hooks` would not reach the controller.
    controller_ = std::make_unique<GalleryController>(
        GalleryController::Models{models.gallery, models.library, models.preferences, models.photos, models.backend}, std::move(hooks));
    GalleryController* controller = controller_.get();

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("galleryScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    BandedPaint::apply(*scroll_->verticalScrollBar(), BandedPaint::kScrollBarRows);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("galleryContent"));
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("galleryColumn"));
    column->setMaximumWidth(kMaxColumnWidth);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(0);
    // The column alone has a stretch factor, so it takes the whole width up to kMaxColumnWidth;
    // beyond that the empty stretches on both sides share the rest and keep it centred.
    centring->addWidget(column, 1);
    centring->addStretch(0);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(18);
    hero_ = new HeroCard(controller->player(), models.thumbnails, column);
    stack->addWidget(hero_);
    // makeStrip reads controller_ and sets shelfView_ and stripColumn_, which the refresh calls at
    // the end of this constructor and the make-on-demand functions rely on.
    stack->addLayout(makeStrip(column));
    // Takes up the spare height when the content is shorter than the viewport, so the hero card
    // and the strip stay at the top.
    stack->addStretch(1);
    stack->addSpacing(8);
    // setWidget turns the content's background filling on, so switching it off has to come after
    // this call.
    scroll_->setWidget(content);
    // The scroll area fills its content's background; the window's backdrop
    // shows through the whole tab instead.
    content->setAutoFillBackground(false);

    auto* pages = new QStackedLayout(this);
    // The tab fills whatever it is placed in and never sets the size of the
    // window it is in: the window's own layout does.
    pages->setSizeConstraint(QLayout::SetNoConstraint);
    // The first page added becomes the current one, so the scroll page shows until showPage()
    // decides otherwise. showPage() and emptyState() cast layout() back to QStackedLayout, so the
    // screen's layout must stay of that type.
    pages->addWidget(scroll_);

    connect(hero_, &HeroCard::editRequested, controller, &GalleryController::edit);
    // The controller shares lists of files, so the single capture goes in as a list of one.
    connect(hero_, &HeroCard::shareRequested, controller, [controller](const GalleryItem& item) { controller->share({item.url}); });
    connect(hero_, &HeroCard::revealRequested, controller, &GalleryController::reveal);
    connect(hero_, &HeroCard::deleteRequested, controller, &GalleryController::askToDelete);
    connect(hero_, &HeroCard::playRequested, controller, [controller] { controller->playFeatured(); });

    connect(controller, &GalleryController::capturesChanged, this, &GalleryScreen::refreshList);
    connect(controller, &GalleryController::featuredChanged, this, &GalleryScreen::refreshFeatured);
    // This signal and the next end in one slot that reads both the selection and the mode again,
    // so the order in which they arrive does not matter.
    connect(controller, &GalleryController::selectionChanged, this, &GalleryScreen::refreshSelection);
    connect(controller, &GalleryController::selectingChanged, this, &GalleryScreen::refreshSelection);
    connect(controller, &GalleryController::shelfChanged, this, &GalleryScreen::refreshShelf);
    connect(controller, &GalleryController::shelfTotalsChanged, this, &GalleryScreen::updateHeader);
    connect(controller, &GalleryController::exportMessageChanged, this, &GalleryScreen::refreshMessage);
    connect(controller, &GalleryController::exportingChanged, this, &GalleryScreen::refreshExportProgress);
    // The batch counts by itself while an export runs, so its two counters are followed directly
    // besides the controller's exporting flag.
    connect(&controller->batch(), &BatchExport::completedChanged, this, &GalleryScreen::refreshExportProgress);
    connect(&controller->batch(), &BatchExport::totalChanged, this, &GalleryScreen::refreshExportProgress);
    // Emitted both when an item is set and when it is cleared; the slot opens or closes the sheet
    // accordingly. The transcript's signal works the same way.
    connect(controller, &GalleryController::editingChanged, this, &GalleryScreen::showEditor);
    connect(controller, &GalleryController::transcribingChanged, this, &GalleryScreen::showTranscript);
    connect(controller, &GalleryController::shareRequested, this, [](const QStringList& files) { ShareMenu::popUp(files); });
    connect(controller, &GalleryController::questionsWithdrawn, this, &GalleryScreen::closeQuestions);
    connect(&models.preferences, &AppPreferences::galleryLayoutChanged, this, &GalleryScreen::applyLayoutSetting);

    // Signals tell of changes only, so the starting state is drawn here once. refreshShelf() also
    // draws the featured capture and picks the page.
    applyLayoutSetting();
    styleSelectButton();
    updateHeader();
    refreshShelf();
}

GalleryScreen::~GalleryScreen() {
    // The player stops before the widgets that show it go, and a sheet still
    // open no longer reaches the controller.
    controller_->player().clear();
    // Child widgets are destroyed after this class's members. Without the disconnect, an open
    // sheet ending at that point would run its callback on this screen when controller_ is already
    // gone.
    if (sheet_) sheet_->disconnect(this);
}

bool GalleryScreen::showsEmptyState() const {
    // isHidden() tells whether a page was itself hidden, whatever its parents do, so the answer
    // holds even while the window is not on screen.
    return emptyState_ && !emptyState_->isHidden() && scroll_->isHidden();
}

void GalleryScreen::showPage() {
    // The empty state stands for the capture list only: the other shelves
    // (Recently Deleted above all, where everything deleted waits to be put
    // back) are shown in the strip whether or not any capture is left.
    const bool empty =
        models_.gallery.items().isEmpty() && controller_->shelf().kind() == GalleryShelf::Kind::captures;
    auto* pages = static_cast<QStackedLayout*>(layout());
    // emptyState() is called only when the page is needed, so a gallery that has captures never
    // builds it. With no captures but Recently Deleted chosen, `empty` is false and the scroll
    // page stays.
    pages->setCurrentWidget(empty ? emptyState() : static_cast<QWidget*>(scroll_));
}

QWidget* GalleryScreen::emptyState() {
    if (emptyState_) return emptyState_;
    auto* page = new QWidget(this);
    emptyState_ = page;
    // The scroll page is already current, so adding this one does not bring it to the front;
    // showPage() does that.
    static_cast<QStackedLayout*>(layout())->addWidget(page);
    page->setObjectName(QStringLiteral("galleryEmpty"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 22, 18, 18);
    column->setSpacing(11);
    // The shelf picker stays where the strip's header has it, so the other
    // shelves are still in reach with no capture left.
    emptyPicker_ = new ShelfPicker(page);
    emptyPicker_->setObjectName(QStringLiteral("emptyShelfPicker"));
    // This picker is made late and missed earlier shelf changes, so it is set here; refreshShelf()
    // keeps it in step with the header's picker from then on.
    emptyPicker_->setShelf(controller_->shelf());
    connect(emptyPicker_, &ShelfPicker::tapped, controller_.get(), &GalleryController::chooseShelf);
    column->addWidget(emptyPicker_, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    auto* symbol = new DimSymbol(QStringLiteral("photo.on.rectangle.angled"), QSize(44, 44), page);
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = textLabel(tr("No captures yet"), 14, QFont::DemiBold, Palette::chrome(), page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* note = textLabel(tr("Photos and videos you take appear here, and in your photo library."), 11, QFont::Normal, Palette::dim(), page);
    note->setObjectName(QStringLiteral("emptyNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setMaximumWidth(300);
    // Centred by stretches on a row of its own, which sizes it by its width
    // and gives it the height of its wrapped lines: a label aligned in the
    // column is measured at the column's width, one line, and cut.
    auto* noteRow = new QHBoxLayout;
    noteRow->addStretch(1);
    // The factor of 100 lets the note take nearly the whole row until its maximum of 300. On a
    // page 600 wide, the margins leave 564, the note stops at 300 and the stretches get 132 each.
    noteRow->addWidget(note, 100);
    noteRow->addStretch(1);
    column->addLayout(noteRow);
    column->addStretch(1);
    return page;
}

DeletedShelf* GalleryScreen::deletedShelf() {
    if (!deletedShelf_) {
        deletedShelf_ = new DeletedShelf(controller_->trash(), options_.deletedLoader, shelfView_->parentWidget());
        // Set from the shelf on show, so the widget starts in the right state whichever call makes
        // it first.
        deletedShelf_->setVisible(controller_->shelf().kind() == GalleryShelf::Kind::deleted);
        // Appended after the captures; at most one of the shelves is visible at a time, so their
        // order in the column does not show.
        stripColumn_->addWidget(deletedShelf_);
        connect(deletedShelf_, &DeletedShelf::emptyRequested, controller_.get(), &GalleryController::askToEmptyTrash);
        connect(deletedShelf_, &DeletedShelf::putBackRequested, controller_.get(), &GalleryController::putBack);
        connect(deletedShelf_, &DeletedShelf::destroyRequested, controller_.get(), &GalleryController::destroy);
    }
    return deletedShelf_;
}

PhotosShelf* GalleryScreen::photosShelf() {
    if (!photosShelf_) {
        // Works on the controller's albums directly, so no signals are connected here. The section
        // to show is set by refreshShelf().
        photosShelf_ = new PhotosShelf(controller_->albums(), shelfView_->parentWidget());
        photosShelf_->setVisible(controller_->shelf().kind() == GalleryShelf::Kind::photos);
        stripColumn_->addWidget(photosShelf_);
    }
    return photosShelf_;
}

QWidget* GalleryScreen::selectionBarSlot() {
    // Made hidden when first needed, right below the header.
    if (!selectionBar_) {
        selectionBar_ = new QWidget(shelfView_->parentWidget());
        selectionBar_->setObjectName(QStringLiteral("selectionBar"));
        auto* barLayout = new QVBoxLayout(selectionBar_);
        barLayout->setContentsMargins(0, 0, 0, 0);
        selectionBar_->hide();
        // Item 0 is the header's layout, so index 1 is the place right below it. If the message
        // row was made earlier, it moves down by one and stays between this bar and the shelf.
        stripColumn_->insertWidget(1, selectionBar_);
    }
    return selectionBar_;
}

QLabel* GalleryScreen::messageLabel() {
    // Made hidden when first needed, right above the shelf.
    if (!message_) {
        message_ = textLabel(QString(), 10.5, QFont::Normal, Palette::dim(), shelfView_->parentWidget());
        message_->setObjectName(QStringLiteral("exportMessage"));
        message_->setWordWrap(true);
        // Messages can carry folder paths; as plain text, a name that looks like markup is shown
        // as written.
        message_->setTextFormat(Qt::PlainText);
        message_->hide();
        // The place is looked up, not fixed: the shelf is at index 1 before the selection bar's
        // slot exists and at 2 after it.
        stripColumn_->insertWidget(stripColumn_->indexOf(shelfView_), message_);
    }
    return message_;
}

SelectionBar* GalleryScreen::selectionBar() {
    if (!bar_) {
        // selectionBarSlot() also sets selectionBar_, which is what makes the next line valid.
        bar_ = new SelectionBar(selectionBarSlot());
        selectionBar_->layout()->addWidget(bar_);
        GalleryController* controller = controller_.get();
        connect(bar_, &SelectionBar::selectAllRequested, controller, &GalleryController::selectAll);
        connect(bar_, &SelectionBar::deleteRequested, controller, &GalleryController::askToDeleteSelection);
        // The files are worked out at the click, so they match the selection at that moment.
        connect(bar_, &SelectionBar::shareRequested, controller, [controller] { controller->share(controller->selectedFiles()); });
        connect(bar_, &SelectionBar::exportRequested, controller, &GalleryController::exportSelection);
        // Changes before the bar existed were not passed to it, so it is given the present counts
        // and export progress now. refreshExportProgress() does nothing while bar_ is null, so it
        // has to run after bar_ is set.
        bar_->setCounts(controller->selection().size(), models_.gallery.items().size());
        refreshExportProgress();
    }
    return bar_;
}

QVBoxLayout* GalleryScreen::makeStrip(QWidget* strip) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Header: shelf picker, count and size, Select/Done, layout switch.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 4, 0, 0);
    header->setSpacing(10);
    picker_ = new ShelfPicker(strip);
    count_ = textLabel(QString(), 11, QFont::Normal, Palette::dim(), strip);
    count_->setObjectName(QStringLiteral("stripCount"));
    selectButton_ = new CapsuleButton(QString(), CapsuleButton::Style::tinted, CapsuleButton::Size::barSlim, strip);
    selectButton_->setObjectName(QStringLiteral("selectButton"));
    layoutToggle_ = new LayoutToggle(models_.preferences, strip);
    header->addWidget(picker_);
    header->addStretch(1);
    header->addSpacing(8);
    header->addWidget(count_);
    header->addWidget(selectButton_);
    header->addWidget(layoutToggle_);
    column->addLayout(header);

    // The selection bar's slot and the message row, both hidden until
    // needed, are made when first needed; the other shelves follow the
    // captures when first shown.
    shelfView_ = new CaptureShelfView(controller_->captures(), models_.thumbnails, strip);
    column->addWidget(shelfView_);
    stripColumn_ = column;

    GalleryController* controller = controller_.get();
    connect(picker_, &ShelfPicker::tapped, controller, &GalleryController::chooseShelf);
    connect(selectButton_, &QAbstractButton::clicked, controller, &GalleryController::toggleSelecting);
    connect(shelfView_, &CaptureShelfView::clicked, controller, &GalleryController::click);
    connect(shelfView_, &CaptureShelfView::menuRequested, this, [this](const GalleryItem& item, const QPoint& at) {
        QMenu* menu = menuFor(item, this);
        // popup() returns while the menu is still open, so the menu has to delete itself when it
        // closes; otherwise each right click would leave one behind until the tab goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    return column;
}

// ---- showing and leaving

void GalleryScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events are not filtered out as hideEvent does, so restoring a minimised
    // window can call appear() again with no leave() in between.
    controller_->appear();
}

void GalleryScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the tab (or the window going away) stops and empties the
    // player, and a message on screen goes at once.
    if (event->spontaneous()) return;
    // Not reached for a spontaneous hide, one that comes from the window system, such as
    // minimising: the tab is still the chosen one then, so its movie and message stay.
    controller_->leave();
}

// ---- drawing what the controller holds

void GalleryScreen::refreshList() {
    // The list becoming empty or gaining its first capture switches the page, so the page is
    // chosen again on each change.
    showPage();
    updateHeader();
    if (bar_) bar_->setCounts(controller_->selection().size(), models_.gallery.items().size());
}

void GalleryScreen::refreshFeatured() {
    const std::optional<GalleryItem>& item = controller_->featured();
    // The featured capture is a live one: other shelves show only their own.
    hero_->setItem(controller_->shelf().kind() == GalleryShelf::Kind::captures ? item : std::nullopt);
    // The mark in the capture shelf is kept up to date even while another shelf is on show, so it
    // is right when the captures come back.
    shelfView_->setFeatured(item ? std::optional<QString>(item->url) : std::nullopt);
}

void GalleryScreen::refreshSelection() {
    const bool selecting = controller_->selecting();
    shelfView_->setSelection(controller_->selection(), selecting);
    // Made on first entering selection mode; after that it is merely shown and hidden. Leaving the
    // mode without ever having entered it builds nothing.
    if (selecting) selectionBar();
    if (selectionBar_) selectionBar_->setVisible(selecting);
    if (bar_) bar_->setCounts(controller_->selection().size(), models_.gallery.items().size());
    styleSelectButton();
}

void GalleryScreen::styleSelectButton() {
    // The button is created without text, so the constructor calls this too.
    const bool selecting = controller_->selecting();
    selectButton_->setText(selecting ? tr("Done") : tr("Select"));
    selectButton_->setButtonStyle(selecting ? CapsuleButton::Style::accent : CapsuleButton::Style::tinted);
}

void GalleryScreen::refreshShelf() {
    const GalleryShelf& shelf = controller_->shelf();
    picker_->setShelf(shelf);
    // Either picker can be the one tapped, and both must show the same shelf when the page
    // changes.
    if (emptyPicker_) emptyPicker_->setShelf(shelf);
    shelfView_->setVisible(shelf.kind() == GalleryShelf::Kind::captures);
    if (shelf.kind() == GalleryShelf::Kind::deleted) deletedShelf();
    // All photo sections share one widget, so going from one section to another changes its
    // section and not the widget. It is made here before the visibility lines below look at it.
    if (shelf.kind() == GalleryShelf::Kind::photos) photosShelf()->setSection(shelf.section());
    if (deletedShelf_) deletedShelf_->setVisible(shelf.kind() == GalleryShelf::Kind::deleted);
    if (photosShelf_) photosShelf_->setVisible(shelf.kind() == GalleryShelf::Kind::photos);
    // What the hero card shows depends on the kind of shelf, so a change of shelf must redraw it
    // even though the featured capture is the same.
    refreshFeatured();
    showPage();
}

void GalleryScreen::applyLayoutSetting() {
    const bool grid = models_.preferences.galleryLayout() == GalleryLayout::grid;
    shelfView_->setLayoutMode(grid ? CaptureShelfView::Layout::grid : CaptureShelfView::Layout::list);
    layoutToggle_->update();
}

void GalleryScreen::updateHeader() {
    // The shelf on show, counted from its own list.
    const GalleryController::ShelfTotals& totals = controller_->shelfTotals();
    // An unknown size leaves the count alone, such as "12". A known one is added in units of 1000:
    // 12 entries of 3,400,000 bytes read "12 · 3.4 MB" in an English locale. A known size of zero
    // still counts as known.
    if (!totals.bytes) {
        count_->setText(QString::number(totals.count));
        return;
    }
    count_->setText(QStringLiteral("%1 · %2").arg(totals.count).arg(
        QLocale().formattedDataSize(*totals.bytes, 1, QLocale::DataSizeSIFormat)));
}

void GalleryScreen::refreshMessage() {
    const std::optional<QString>& message = controller_->exportMessage();
    if (!message) {
        // Clearing a message never makes the label just to hide it.
        if (message_) {
            message_->hide();
            message_->clear();
        }
        return;
    }
    // messageLabel() sets message_ on first use, so the next line can use the pointer directly.
    messageLabel()->setText(*message);
    message_->show();
}

void GalleryScreen::refreshExportProgress() {
    const BatchExport& batch = controller_->batch();
    // Without a bar there is nothing to draw; selectionBar() calls this again once it has made
    // one, so an export already running shows up then.
    if (bar_) bar_->setExport(controller_->exporting(), batch.progress(), batch.completed(), batch.total());
}

// ---- sheets

void GalleryScreen::showEditor() {
    const std::optional<GalleryItem>& item = controller_->editing();
    if (!item) {
        closeSheetDialog();
        return;
    }
    // One sheet at a time: a sheet already on show is left as it is.
    if (sheet_) return;
    QDialog* sheet = options_.editor ? options_.editor(*item, this) : nullptr;
    if (!sheet) {
        // The controller must hear that no sheet came up; otherwise it would still count one as on
        // show and ignore later requests. `item` refers to the controller's own state, so it must
        // not be read after this call.
        controller_->closeSheet();
        return;
    }
    openSheet(sheet, sheet_, this, [this] {
        // Cleared before the controller is told: its change signal leads back to
        // closeSheetDialog(), which must not find the sheet that is just ending.
        sheet_ = nullptr;
        controller_->closeSheet();
    });
}

void GalleryScreen::showTranscript() {
    const std::optional<GalleryItem>& item = controller_->transcribing();
    if (!item) {
        closeSheetDialog();
        return;
    }
    if (sheet_) return;
    // A copy, because `item` refers to the controller's optional, which is emptied when the sheet
    // closes, while the hook below keeps using the clip.
    const GalleryItem clip = *item;
    auto* sheet = new TranscriptSheet(
        clip, controller_->transcription(), models_.backend,
        TranscriptSheet::Hooks{[clip](const QString& title) -> std::optional<QString> {
            // Checks a title without renaming: no value means it can be used, a text says why not.
            // The rename itself goes through renameRequested below.
            const auto fileName = Gallery::cleanedName(clip, title);
            if (fileName) return std::nullopt;
            return fileName.error().errorDescription();
        }},
        this);
    QPointer<GalleryController> controller(controller_.get());
    connect(sheet, &TranscriptSheet::renameRequested, this, [controller, sheet](const QString& name) {
        // On success the controller clears its transcribing item, which closes the sheet, so the
        // sheet is touched only on failure, when it stays open. The bare `sheet` pointer is valid
        // here because the sheet is the sender of this signal.
        if (controller && !controller->renameTranscribed(name)) sheet->showRenameFailure();
    });
    openSheet(sheet, sheet_, this, [this] {
        sheet_ = nullptr;
        controller_->closeSheet();
    });
}

void GalleryScreen::closeSheetDialog() {
    closeSheet(sheet_);
}

// ---- the context menu

QMenu* GalleryScreen::menuFor(const GalleryItem& item, QWidget* parent) {
    GalleryController* controller = controller_.get();
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("captureMenu"));
    // The actions hold the item by value, since the list may change while the menu is open. Naming
    // the controller as receiver drops the actions if it is destroyed first.
    menu->addAction(tr("Edit"), controller, [controller, item] { controller->edit(item); });
    if (item.isVideo) menu->addAction(tr("Transcribe…"), controller, [controller, item] { controller->transcribe(item); });
    menu->addAction(tr("Share…"), controller, [controller, item] { controller->share({item.url}); });
    menu->addAction(tr("Show in Folder"), controller, [controller, item] { controller->reveal(item); });
    menu->addSeparator();
    menu->addAction(tr("Delete…"), controller, [controller, item] { controller->askToDelete(item); });
    return menu;
}

// ---- what the controller asks

void GalleryScreen::ask(const GalleryController::Confirmation& question, std::function<void()> confirmed) {
    // One open question of each kind: asking again replaces it.
    QPointer<QMessageBox>& open = questions_.at(std::size_t(question.kind));
    // The kind's value is the index into questions_: deleteOne is 0, emptyTrash is 2. The older
    // box closes without a click on its confirm button, so its action does not run.
    if (open) open->close();
    auto* box = new QMessageBox(this);
    box->setObjectName(questionName(question.kind));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(question.title);
    // The question is repeated as text because some platforms, macOS among them, do not show a
    // message box's window title.
    box->setText(question.title);
    box->setIcon(QMessageBox::Warning);
    if (!question.message.isEmpty()) box->setInformativeText(question.message);
    QPushButton* confirm = box->addButton(question.confirm, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Enter and Escape both lead to Cancel, so deleting takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Compares with the confirm button itself, so any other way of ending the box leaves
    // `confirmed` uncalled. The callback is held by value because ask() returns long before the
    // answer.
    connect(box, &QMessageBox::buttonClicked, this, [confirm, confirmed](QAbstractButton* button) {
        if (button == confirm) confirmed();
    });
    open = box;
    // Does not block: control returns to the controller at once and the answer comes through
    // buttonClicked.
    box->open();
}

void GalleryScreen::closeQuestions() {
    // Boxes already answered have deleted themselves and left null pointers. reject() ends the
    // others without a button click, so nothing is deleted.
    for (const QPointer<QMessageBox>& question : questions_)
        if (question) question->reject();
}

// The desktop's folder dialog, window-modal over the tab.
void GalleryScreen::chooseFolderInDialog(const QString& title, const QString& startFolder,
                                         const GalleryController::FolderChosen& chosen) {
    // The answer is handed to `chosen` as it is, a cancelled dialog included, since the controller
    // keeps the selection in that case.
    whenReady(askFolder({title, startFolder, tr("Export Here"), QStringLiteral("exportFolderDialog")}, this), this,
              chosen);
}
