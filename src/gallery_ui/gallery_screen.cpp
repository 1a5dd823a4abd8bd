#include "gallery_ui/gallery_screen.h"

#include "core/app_preferences.h"
#include "core/time_scale.h"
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
#include "library/photo_library.h"
#include "library/picture_loader.h"
#include "library/thumbnail_cache.h"
#include "media/movie_player.h"
#include "platform/file_manager_reveal.h"
#include "services/transcript_sheet.h"
#include "services/transcription.h"
#include "ui/banded_paint.h"
#include "ui/capsule_button.h"
#include "ui/palette.h"
#include "ui/share_menu.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcGallery, "com.renholt.tamsel.gallery")

// A label in the system font at a size in pixels (a fractional size keeps
// the application's size) and weight, in one colour.
QLabel* textLabel(const QString& text, double pixels, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    if (pixels == std::floor(pixels)) font.setPixelSize(int(pixels));
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

bool deletesFromPhotos(const AppPreferences& preferences) {
    return preferences.deleteScopeRaw() == QLatin1String("both");
}

// The desktop's folder dialog, window-modal over the tab.
void chooseFolderInDialog(QWidget* parent, const QString& title, const GalleryScreen::FolderChosen& chosen) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setObjectName(QStringLiteral("exportFolderDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QCoreApplication::translate("GalleryScreen", "Export Here"));
    // One answer per dialog: a folder, or nothing when it closes without one.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen, answered](const QString& folder) {
        if (std::exchange(*answered, true)) return;
        chosen(folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [chosen, answered](int) {
        if (!std::exchange(*answered, true)) chosen(std::nullopt);
    });
    dialog->open();
}

}  // namespace

GalleryScreen::GalleryScreen(const Models& models, QWidget* parent) : GalleryScreen(models, Options{}, parent) {}

GalleryScreen::GalleryScreen(const Models& models, Options options, QWidget* parent)
    : QWidget(parent),
      models_(models),
      options_(std::move(options)),
      trash_(std::make_shared<Trash>(options_.trashClock)),
      transcription_(new Transcription(this)),
      albums_(new PhotosAlbums(models.photos, {}, this)),
      player_(new MoviePlayer(this)),
      batch_(new BatchExport(this)),
      model_(new CaptureListModel(this)),
      messageTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("galleryScreen"));
    if (!options_.deletedLoader) options_.deletedLoader = &PictureLoader::loadCapture;
    if (!options_.chooseFolder) options_.chooseFolder = &chooseFolderInDialog;
    messageTimer_->setSingleShot(true);
    connect(messageTimer_, &QTimer::timeout, this, [this] { setExportMessage(std::nullopt); });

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
    content->setAutoFillBackground(false);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("galleryColumn"));
    column->setMaximumWidth(kMaxColumnWidth);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(18);
    hero_ = new HeroCard(*player_, models.thumbnails, column);
    stack->addWidget(hero_);
    stack->addLayout(makeStrip(column));
    stack->addStretch(1);
    stack->addSpacing(8);
    scroll_->setWidget(content);

    auto* pages = new QStackedLayout(this);
    // The tab fills whatever it is placed in and never sets the size of the
    // window it is in: the window's own layout does.
    pages->setSizeConstraint(QLayout::SetNoConstraint);
    pages->addWidget(scroll_);

    connect(hero_, &HeroCard::editRequested, this, &GalleryScreen::edit);
    connect(hero_, &HeroCard::shareRequested, this, [this](const GalleryItem& item) { share({item.url}); });
    connect(hero_, &HeroCard::revealRequested, this, &GalleryScreen::reveal);
    connect(hero_, &HeroCard::deleteRequested, this, &GalleryScreen::confirmDelete);
    connect(&models.gallery, &Gallery::itemsChanged, this, &GalleryScreen::itemsChanged);
    connect(&models.gallery, &Gallery::itemsChanged, this, &GalleryScreen::updateHeader);
    connect(&models.preferences, &AppPreferences::galleryLayoutChanged, this, &GalleryScreen::applyLayoutSetting);

    model_->setItems(models.gallery.items());
    applyLayoutSetting();
    styleSelectButton();
    updateHeader();
    updateShelfContent();
    showPage(models.gallery.items().isEmpty());
}

GalleryScreen::~GalleryScreen() {
    // The player stops before the widgets that show it go.
    player_->clear();
}

QString GalleryScreen::sizeLabel(const GalleryItem& item) { return CaptureCells::sizeLabel(item); }

bool GalleryScreen::showsEmptyState() const {
    return emptyState_ && !emptyState_->isHidden() && scroll_->isHidden();
}

void GalleryScreen::showPage(bool empty) {
    auto* pages = static_cast<QStackedLayout*>(layout());
    pages->setCurrentWidget(empty ? emptyState() : static_cast<QWidget*>(scroll_));
}

QWidget* GalleryScreen::emptyState() {
    if (emptyState_) return emptyState_;
    auto* page = new QWidget(this);
    emptyState_ = page;
    static_cast<QStackedLayout*>(layout())->addWidget(page);
    page->setObjectName(QStringLiteral("galleryEmpty"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(11);
    column->addStretch(1);
    const QColor dim = Palette::dim().in(this);
    auto* symbol = new QLabel(page);
    symbol->setPixmap(CaptureCells::symbol(QStringLiteral("photo.on.rectangle.angled"), QSize(44, 44), dim,
                                          devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = textLabel(tr("No captures yet"), 14, QFont::DemiBold, Palette::chrome().in(this), page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* note = textLabel(tr("Photos and videos you take appear here, and in your photo library."), 11, QFont::Normal, dim, page);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setMaximumWidth(300);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

DeletedShelf* GalleryScreen::deletedShelf() {
    if (!deletedShelf_) {
        deletedShelf_ = new DeletedShelf(*trash_, options_.deletedLoader, shelfView_->parentWidget());
        deletedShelf_->setVisible(shelf_.kind() == Shelf::Kind::deleted);
        stripColumn_->addWidget(deletedShelf_);
        connect(deletedShelf_, &DeletedShelf::emptyRequested, this, &GalleryScreen::confirmEmptyTrash);
    }
    return deletedShelf_;
}

PhotosShelf* GalleryScreen::photosShelf() {
    if (!photosShelf_) {
        photosShelf_ = new PhotosShelf(*albums_, shelfView_->parentWidget());
        photosShelf_->setVisible(shelf_.kind() == Shelf::Kind::photos);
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
        stripColumn_->insertWidget(1, selectionBar_);
    }
    return selectionBar_;
}

QLabel* GalleryScreen::messageLabel() {
    // Made hidden when first needed, right above the shelf.
    if (!message_) {
        message_ = textLabel(QString(), 10.5, QFont::Normal, Palette::dim().in(this), shelfView_->parentWidget());
        message_->setObjectName(QStringLiteral("exportMessage"));
        message_->setWordWrap(true);
        message_->setTextFormat(Qt::PlainText);
        message_->hide();
        stripColumn_->insertWidget(stripColumn_->indexOf(shelfView_), message_);
    }
    return message_;
}

SelectionBar* GalleryScreen::selectionBar() {
    if (!bar_) {
        bar_ = new SelectionBar(selectionBarSlot());
        selectionBar_->layout()->addWidget(bar_);
        connect(bar_, &SelectionBar::selectAllRequested, this, &GalleryScreen::selectAll);
        connect(bar_, &SelectionBar::deleteRequested, this, &GalleryScreen::confirmBulkDelete);
        connect(bar_, &SelectionBar::shareRequested, this, [this] { share(selectedFiles()); });
        connect(bar_, &SelectionBar::exportRequested, this, &GalleryScreen::exportSelection);
        bar_->setCounts(selection_.size(), models_.gallery.items().size());
        updateExportProgress();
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
    count_ = textLabel(QString(), 11, QFont::Normal, Palette::dim().in(this), strip);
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
    // needed, are made when first needed.
    connect(batch_, &BatchExport::isRunningChanged, this, &GalleryScreen::updateExportProgress);
    connect(batch_, &BatchExport::completedChanged, this, &GalleryScreen::updateExportProgress);
    connect(batch_, &BatchExport::totalChanged, this, &GalleryScreen::updateExportProgress);

    // The other shelves follow the captures when first shown.
    shelfView_ = new CaptureShelfView(*model_, models_.thumbnails, strip);
    column->addWidget(shelfView_);
    stripColumn_ = column;

    connect(picker_, &ShelfPicker::tapped, this, &GalleryScreen::chooseShelf);
    connect(selectButton_, &QAbstractButton::clicked, this, &GalleryScreen::toggleSelecting);
    connect(shelfView_, &CaptureShelfView::clicked, this, &GalleryScreen::click);
    connect(shelfView_, &CaptureShelfView::menuRequested, this, [this](const GalleryItem& item, const QPoint& at) {
        QMenu* menu = menuFor(item, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    return column;
}

// ---- showing and leaving

void GalleryScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    if (!featured_ && !models_.gallery.items().isEmpty()) setFeatured(models_.gallery.items().first());
    // The rescan lands on a worker's schedule; the rule for a changed list
    // applies when it does. It is asked for once the tab's first frame is
    // out: starting it lets go of the last scan's list, which for a large
    // library takes longer than drawing the tab.
    QPointer<GalleryScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            self->models_.gallery.refresh([self] {
                if (self) self->itemsChanged();
            });
        },
        Qt::QueuedConnection);
}

void GalleryScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the tab (or the window going away) stops and empties the
    // player, and a message on screen goes at once.
    if (event->spontaneous()) return;
    player_->clear();
    setExportMessage(std::nullopt);
    appeared_ = false;
}

// ---- the list and the featured capture

void GalleryScreen::itemsChanged() {
    const QList<GalleryItem>& items = models_.gallery.items();
    model_->setItems(items);
    const bool empty = items.isEmpty();
    showPage(empty);
    if (empty) closeDialogs();
    // The featured capture stays while its file is listed, as it was.
    const bool listed = featured_ && model_->rowOf(featured_->url) >= 0;
    if (!listed) setFeatured(empty ? std::nullopt : std::optional<GalleryItem>(items.first()));
    updateHeader();
    if (bar_) bar_->setCounts(selection_.size(), items.size());
}

void GalleryScreen::setFeatured(const std::optional<GalleryItem>& item) {
    const bool sameFile = featured_.has_value() == item.has_value() && (!item || featured_->url == item->url);
    featured_ = item;
    hero_->setItem(item);
    shelfView_->setFeatured(item ? std::optional<QString>(item->url) : std::nullopt);
    if (!sameFile) {
        if (item && item->isVideo)
            player_->load(item->url);
        else
            player_->clear();
    }
    Q_EMIT featuredChanged(featured_);
}

void GalleryScreen::click(const GalleryItem& item) {
    if (selecting_) {
        toggle(item);
        return;
    }
    setFeatured(item);
}

// ---- selection

void GalleryScreen::toggle(const GalleryItem& item) {
    QSet<QString> selection = selection_;
    if (!selection.remove(item.url)) selection.insert(item.url);
    setSelection(selection, selecting_);
}

void GalleryScreen::toggleSelecting() {
    const bool selecting = !selecting_;
    setSelection(selecting ? selection_ : QSet<QString>(), selecting);
}

void GalleryScreen::selectAll() {
    QSet<QString> all;
    for (const GalleryItem& item : models_.gallery.items()) all.insert(item.url);
    setSelection(all, selecting_);
}

void GalleryScreen::setSelection(const QSet<QString>& selection, bool selecting) {
    if (selection == selection_ && selecting == selecting_) return;
    selection_ = selection;
    selecting_ = selecting;
    shelfView_->setSelection(selection_, selecting_);
    if (selecting_) selectionBar();
    if (selectionBar_) selectionBar_->setVisible(selecting_);
    if (bar_) bar_->setCounts(selection_.size(), models_.gallery.items().size());
    styleSelectButton();
    Q_EMIT selectionChanged();
}

void GalleryScreen::styleSelectButton() {
    selectButton_->setText(selecting_ ? tr("Done") : tr("Select"));
    selectButton_->setButtonStyle(selecting_ ? CapsuleButton::Style::accent : CapsuleButton::Style::tinted);
}

// ---- shelves and layout

void GalleryScreen::chooseShelf(const Shelf& shelf) {
    shelf_ = shelf;
    picker_->setShelf(shelf);
    setSelection({}, false);
    updateShelfContent();
    switch (shelf.kind()) {
    case Shelf::Kind::captures: break;
    case Shelf::Kind::deleted: trash_->refresh(); break;
    case Shelf::Kind::photos:
        photosShelf()->setSection(shelf.section());
        (void)albums_->load(shelf.section());
        break;
    }
}

void GalleryScreen::updateShelfContent() {
    shelfView_->setVisible(shelf_.kind() == Shelf::Kind::captures);
    if (shelf_.kind() == Shelf::Kind::deleted) deletedShelf();
    if (shelf_.kind() == Shelf::Kind::photos) photosShelf();
    if (deletedShelf_) deletedShelf_->setVisible(shelf_.kind() == Shelf::Kind::deleted);
    if (photosShelf_) photosShelf_->setVisible(shelf_.kind() == Shelf::Kind::photos);
}

void GalleryScreen::applyLayoutSetting() {
    const bool grid = models_.preferences.galleryLayout() == QLatin1String("grid");
    shelfView_->setLayoutMode(grid ? CaptureShelfView::Layout::grid : CaptureShelfView::Layout::list);
    layoutToggle_->update();
}

void GalleryScreen::updateHeader() {
    count_->setText(QStringLiteral("%1 · %2").arg(models_.gallery.items().size())
                        .arg(QLocale().formattedDataSize(models_.gallery.totalBytes(), 1, QLocale::DataSizeSIFormat)));
}

// ---- the message row

void GalleryScreen::setExportMessage(const std::optional<QString>& message) {
    exportMessage_ = message;
    if (!message) {
        messageTimer_->stop();
        if (message_) {
            message_->hide();
            message_->clear();
        }
        return;
    }
    messageLabel()->setText(*message);
    // The wait belongs to the text being shown, not to the message: a second
    // message while one shows goes when the first wait ends.
    if (message_->isHidden()) {
        message_->show();
        messageTimer_->start(TimeScale::milliseconds(kMessageSeconds));
    }
}

// ---- actions

void GalleryScreen::edit(const GalleryItem& item) {
    if (!options_.editor || sheet_) return;
    QDialog* sheet = options_.editor(item, this);
    if (!sheet) return;
    editing_ = item;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this] { editing_.reset(); });
    sheet_ = sheet;
    sheet->open();
}

void GalleryScreen::transcribe(const GalleryItem& item) {
    if (sheet_) return;
    transcription_->setState(Transcription::State::idle());
    transcribing_ = item;
    QPointer<GalleryScreen> self(this);
    auto* sheet = new TranscriptSheet(item, *transcription_, [self, item](const QString& title) {
        if (!self) return;
        (void)self->models_.gallery.rename(item, title);
        self->transcribing_.reset();
        if (self->sheet_) self->sheet_->close();
    }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this] { transcribing_.reset(); });
    sheet_ = sheet;
    sheet->open();
}

void GalleryScreen::share(const QStringList& files) {
    if (!files.isEmpty()) ShareMenu::popUp(files);
}

QStringList GalleryScreen::selectedFiles() const {
    // In the gallery's order; identities it no longer lists drop out.
    QStringList files;
    for (const GalleryItem& item : models_.gallery.items())
        if (selection_.contains(item.url)) files.append(item.url);
    return files;
}

void GalleryScreen::reveal(const GalleryItem& item) { FileManagerReveal::reveal(item.url); }

void GalleryScreen::exportSelection() {
    // The progress stands in the bar's place while a run goes on.
    if (batch_->isRunning()) return;
    QList<GalleryItem> items;
    for (const GalleryItem& item : models_.gallery.items())
        if (selection_.contains(item.url)) items.append(item);
    if (items.isEmpty()) return;
    const QString title = tr("Choose where to save %1 exported captures.").arg(items.size());
    QPointer<GalleryScreen> self(this);
    options_.chooseFolder(this, title, [self, items](const std::optional<QString>& folder) {
        if (!self || !folder || folder->isEmpty() || self->batch_->isRunning()) return;
        BatchExport::Options options;
        options.destination = *folder;
        self->exportPending_ = true;
        // The run outlives the tab: the file is shown even when the tab has
        // gone, and only the tab's own message and selection are dropped.
        whenReady(self->batch_->run(items, options), QCoreApplication::instance(),
                  [self, count = items.size()](const QStringList& written) {
                      if (!written.isEmpty()) FileManagerReveal::reveal(written.first());
                      if (self) self->exportFinished(written, count);
                  });
    });
}

void GalleryScreen::exportFinished(const QStringList& written, qsizetype items) {
    const QStringList& failures = batch_->failures();
    if (failures.size() == 1)
        setExportMessage(failures.first());
    else if (!failures.isEmpty())
        setExportMessage(tr("%1 of %2 could not be exported.").arg(failures.size()).arg(items));
    else if (batch_->skipped() > 0)
        setExportMessage(tr("%1 exported · %2 videos skipped").arg(written.size()).arg(batch_->skipped()));
    exportPending_ = false;
    setSelection({}, false);
    updateExportProgress();
}

void GalleryScreen::updateExportProgress() {
    // The bar keeps showing the progress until the tab has taken in the run's
    // end (its message, the selection ended), so the buttons never flash back.
    if (bar_)
        bar_->setExport(batch_->isRunning() || exportPending_, batch_->progress(), batch_->completed(), batch_->total());
}

QMenu* GalleryScreen::menuFor(const GalleryItem& item, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("captureMenu"));
    menu->addAction(tr("Edit"), this, [this, item] { edit(item); });
    if (item.isVideo) menu->addAction(tr("Transcribe…"), this, [this, item] { transcribe(item); });
    menu->addAction(tr("Share…"), this, [this, item] { share({item.url}); });
    menu->addAction(tr("Show in Folder"), this, [this, item] { reveal(item); });
    menu->addSeparator();
    menu->addAction(tr("Delete…"), this, [this, item] { confirmDelete(item); });
    return menu;
}

// ---- deleting

QMessageBox* GalleryScreen::makeConfirmation(const QString& title, const QString& message, const QString& destructive) {
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(title);
    box->setText(title);
    box->setIcon(QMessageBox::Warning);
    if (!message.isEmpty()) box->setInformativeText(message);
    QPushButton* confirm = box->addButton(destructive, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

QMessageBox* GalleryScreen::confirmDelete(const GalleryItem& item) {
    if (deleteDialog_) deleteDialog_->close();
    const QString message =
        deletesFromPhotos(models_.preferences)
            ? tr("It moves to Recently Deleted, and its copy in your photo library is removed as well.")
            : tr("It moves to Recently Deleted, where you can put it back for 30 days. A copy in your photo library is "
                 "not affected.");
    QMessageBox* box = makeConfirmation(tr("Delete this capture?"), message, tr("Delete"));
    connect(box, &QMessageBox::buttonClicked, this, [this, box, item](QAbstractButton* button) {
        if (button == box->findChild<QPushButton*>(QStringLiteral("confirm"))) deleteItems({item}, false);
    });
    deleteDialog_ = box;
    box->open();
    return box;
}

QMessageBox* GalleryScreen::confirmBulkDelete() {
    if (bulkDialog_) bulkDialog_->close();
    const qsizetype count = selection_.size();
    const QString message = deletesFromPhotos(models_.preferences)
                                ? tr("These are removed from your Photos library as well. These are moved to Recently "
                                     "Deleted in your photo library as well.")
                                : QString();
    QMessageBox* box = makeConfirmation(tr("Delete these captures?"), message,
                                        tr("Delete %1 capture%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s")));
    connect(box, &QMessageBox::buttonClicked, this, [this, box](QAbstractButton* button) {
        if (button != box->findChild<QPushButton*>(QStringLiteral("confirm"))) return;
        // The captures still listed, newest first; stale selections drop out.
        QList<GalleryItem> doomed;
        for (const GalleryItem& item : models_.gallery.items())
            if (selection_.contains(item.url)) doomed.append(item);
        setSelection({}, false);
        deleteItems(doomed, true);
    });
    bulkDialog_ = box;
    box->open();
    return box;
}

QMessageBox* GalleryScreen::confirmEmptyTrash() {
    if (emptyDialog_) emptyDialog_->close();
    const qsizetype count = trash_->entries().size();
    QMessageBox* box = makeConfirmation(tr("Delete everything in Recently Deleted?"),
                                        tr("These cannot be recovered afterwards. Copies in Photos are not affected."),
                                        QStringLiteral("Delete %1 item%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s")));
    connect(box, &QMessageBox::buttonClicked, this, [this, box](QAbstractButton* button) {
        if (button == box->findChild<QPushButton*>(QStringLiteral("confirm"))) trash_->empty();
    });
    emptyDialog_ = box;
    box->open();
    return box;
}

void GalleryScreen::deleteItems(const QList<GalleryItem>& items, bool bulk) {
    if (items.isEmpty()) return;
    // The deletion outlives the tab: it holds the trash and reaches the tab
    // only while it still exists.
    Gallery& gallery = models_.gallery;
    std::shared_ptr<Trash> trash = trash_;
    QPointer<GalleryScreen> self(this);
    auto moveFiles = [&gallery, trash, self, items, bulk] {
        QStringList failed;
        for (const GalleryItem& item : items) {
            auto moved = gallery.remove(item, trash.get());
            if (!moved) {
                qCWarning(lcGallery, "Could not move to Recently Deleted: %s", qUtf8Printable(moved.error().errorDescription()));
                failed.append(QFileInfo(item.url).fileName());
            }
        }
        if (self) self->deletionEnded(failed, bulk);
    };
    if (!deletesFromPhotos(models_.preferences)) {
        moveFiles();
        return;
    }
    QStringList paths;
    for (const GalleryItem& item : items) paths.append(item.url);
    whenFinished(models_.library.deleteFromPhotos(paths), &gallery, [moveFiles](const QFuture<int>&) { moveFiles(); });
}

void GalleryScreen::deletionEnded(const QStringList& failed, bool bulk) {
    const QList<GalleryItem>& items = models_.gallery.items();
    // A bulk deletion features the newest remaining capture; a single one
    // only when it took the featured capture away.
    if (bulk || !featured_ || model_->rowOf(featured_->url) < 0)
        setFeatured(items.isEmpty() ? std::nullopt : std::optional<GalleryItem>(items.first()));
    if (failed.size() == 1 && !bulk)
        setExportMessage(tr("%1 could not be moved to Recently Deleted.").arg(failed.first()));
    else if (!failed.isEmpty())
        setExportMessage(tr("%1 capture%2 could not be moved to Recently Deleted.")
                             .arg(failed.size())
                             .arg(failed.size() == 1 ? QString() : QStringLiteral("s")));
    Q_EMIT deletionFinished();
}

void GalleryScreen::closeDialogs() {
    for (const QPointer<QMessageBox>& dialog : {deleteDialog_, bulkDialog_, emptyDialog_})
        if (dialog) dialog->reject();
}
