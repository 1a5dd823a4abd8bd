#include "gallery_ui/gallery_controller.h"

#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "editing/batch_export.h"
#include "gallery_ui/capture_list_model.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "library/photos_albums.h"
#include "media/movies/movie_player.h"
#include "platform/desktop/file_manager_reveal.h"
#include "platform/system/observable_field.h"
#include "services/transcription/transcription.h"
#include "ui/controls/reveal_note.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcGallery, "com.renholt.tamsel.gallery")

}  // namespace

GalleryController::GalleryController(const Models& models, Hooks hooks, QObject* parent)
    : QObject(parent),
      models_(models),
      hooks_(std::move(hooks)),
      trash_(std::make_shared<Trash>(hooks_.trashClock)),
      transcription_(std::make_unique<Transcription>(models.backend)),
      albums_(std::make_unique<PhotosAlbums>(models.photos)),
      player_(std::make_unique<MoviePlayer>()),
      batch_(std::make_unique<BatchExport>()),
      captures_(std::make_unique<CaptureListModel>()) {
    messageTimer_.setParent(this);
    messageTimer_.setObjectName(QStringLiteral("messageTimer"));
    messageTimer_.setSingleShot(true);
    connect(&messageTimer_, &QTimer::timeout, this, [this] { setExportMessage(std::nullopt); });
    connect(&models_.gallery, &Gallery::itemsChanged, this, &GalleryController::takeList);
    // The header counts the shelf on show, each from its own list.
    connect(&models_.gallery, &Gallery::itemsChanged, this, &GalleryController::updateShelfTotals);
    connect(trash_.get(), &Trash::entriesChanged, this, &GalleryController::updateShelfTotals);
    connect(albums_.get(), &PhotosAlbums::entriesChanged, this, &GalleryController::updateShelfTotals);
    connect(batch_.get(), &BatchExport::isRunningChanged, this, &GalleryController::updateExporting);
    captures_->setItems(models_.gallery.items());
    updateShelfTotals();
}

GalleryController::~GalleryController() { player_->clear(); }

// ---- showing and leaving

void GalleryController::appear() {
    if (appeared_) return;
    appeared_ = true;
    if (!featured_ && !models_.gallery.items().isEmpty()) setFeatured(models_.gallery.items().first());
    // The rescan lands on a worker's schedule; the rule for a changed list
    // applies when it does. It is asked for once the tab's first frame is
    // out: starting it lets go of the last scan's list, which for a large
    // library takes longer than drawing the tab.
    QPointer<GalleryController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            whenFinished(self->models_.gallery.refresh(), self.data(), [self](const QFuture<void>&) { self->takeList(); });
        },
        Qt::QueuedConnection);
}

void GalleryController::leave() {
    player_->clear();
    setExportMessage(std::nullopt);
    appeared_ = false;
}

// ---- the list and the featured capture

void GalleryController::takeList() {
    const QList<GalleryItem>& items = models_.gallery.items();
    const bool changed = captures_->items() != items;
    captures_->setItems(items);
    const bool empty = items.isEmpty();
    if (empty) Q_EMIT questionsWithdrawn();
    // The featured capture stays while its file is listed, as it was.
    const bool listed = featured_ && captures_->rowOf(featured_->url) >= 0;
    if (!listed) setFeatured(empty ? std::nullopt : std::optional<GalleryItem>(items.first()));
    if (changed) Q_EMIT capturesChanged(items);
}

void GalleryController::setFeatured(const std::optional<GalleryItem>& item) {
    const bool sameFile = featured_.has_value() == item.has_value() && (!item || featured_->url == item->url);
    // A movie shows its still until it is played: a player kept open behind
    // the card would hold its decoders and pictures (hundreds of megabytes).
    if (!sameFile) player_->clear();
    setField(this, featured_, item, &GalleryController::featuredChanged);
}

void GalleryController::playFeatured() {
    if (!featured_ || !featured_->isVideo) return;
    if (player_->state() == MoviePlayer::State::empty || player_->path() != featured_->url) player_->load(featured_->url);
    player_->play();
}

void GalleryController::click(const GalleryItem& item) {
    if (selecting_) {
        toggle(item);
        return;
    }
    setFeatured(item);
}

// ---- selection

void GalleryController::toggle(const GalleryItem& item) {
    QSet<QString> selection = selection_;
    if (!selection.remove(item.url)) selection.insert(item.url);
    setSelection(selection, selecting_);
}

void GalleryController::toggleSelecting() {
    const bool selecting = !selecting_;
    setSelection(selecting ? selection_ : QSet<QString>(), selecting);
}

void GalleryController::selectAll() {
    QSet<QString> all;
    for (const GalleryItem& item : models_.gallery.items()) all.insert(item.url);
    setSelection(all, selecting_);
}

void GalleryController::setSelection(const QSet<QString>& selection, bool selecting) {
    // The selection first: leaving selection mode empties it while the mode
    // still shows, so no listener sees a stale selection outside the mode.
    setField(this, selection_, selection, &GalleryController::selectionChanged);
    setField(this, selecting_, selecting, &GalleryController::selectingChanged);
}

QStringList GalleryController::selectedFiles() const {
    // In the gallery's order; identities it no longer lists drop out.
    QStringList files;
    for (const GalleryItem& item : models_.gallery.items())
        if (selection_.contains(item.url)) files.append(item.url);
    return files;
}

// ---- shelves

void GalleryController::chooseShelf(const Shelf& shelf) {
    if (setField(this, shelf_, shelf, &GalleryController::shelfChanged)) updateShelfTotals();
    setSelection({}, false);
    switch (shelf.kind()) {
    case Shelf::Kind::captures: break;
    case Shelf::Kind::deleted: trash_->refresh(); break;
    case Shelf::Kind::photos: (void)albums_->load(shelf.section()); break;
    }
}

void GalleryController::updateShelfTotals() {
    ShelfTotals totals;
    switch (shelf_.kind()) {
    case Shelf::Kind::captures:
        totals = {models_.gallery.items().size(), models_.gallery.totalBytes()};
        break;
    case Shelf::Kind::deleted:
        totals = {trash_->entries().size(), trash_->totalBytes()};
        break;
    case Shelf::Kind::photos:
        // The photo library tells no sizes.
        totals = {albums_->entries().size(), std::nullopt};
        break;
    }
    setField(this, shelfTotals_, totals, &GalleryController::shelfTotalsChanged);
}

// ---- the message row

double GalleryController::readingSeconds(const QString& message) {
    // A sentence naming a folder runs to a hundred characters and more: a
    // moment to notice it, then about fifteen characters a second.
    constexpr double kNoticing = 1.5;
    constexpr double kCharactersPerSecond = 15.0;
    return std::max(kMessageSeconds, kNoticing + static_cast<double>(message.size()) / kCharactersPerSecond);
}

void GalleryController::setExportMessage(const std::optional<QString>& message) {
    const bool wasShowing = exportMessage_.has_value();
    if (!setField(this, exportMessage_, message, &GalleryController::exportMessageChanged)) return;
    if (!message) {
        messageTimer_.stop();
    } else if (!wasShowing) {
        // The wait belongs to the text being shown, not to the message: a
        // second message while one shows goes when the first wait ends.
        messageTimer_.start(TimeScale::milliseconds(readingSeconds(*message)));
    }
}

// ---- sheets

void GalleryController::edit(const GalleryItem& item) {
    if (editing_ || transcribing_) return;
    setEditing(item);
}

void GalleryController::transcribe(const GalleryItem& item) {
    if (editing_ || transcribing_) return;
    transcription_->reset();
    setTranscribing(item);
}

std::expected<void, GalleryError> GalleryController::renameTranscribed(const QString& title) {
    if (!transcribing_) return std::unexpected(GalleryError::renameFailed(tr("No clip is being transcribed.")));
    std::expected<void, GalleryError> renamed = models_.gallery.rename(*transcribing_, title);
    // A refused rename keeps the sheet, which says so: closing it would pass for success.
    if (renamed) setTranscribing(std::nullopt);
    return renamed;
}

void GalleryController::closeSheet() {
    setEditing(std::nullopt);
    setTranscribing(std::nullopt);
}

void GalleryController::setEditing(const std::optional<GalleryItem>& item) {
    setField(this, editing_, item, &GalleryController::editingChanged);
}

void GalleryController::setTranscribing(const std::optional<GalleryItem>& item) {
    setField(this, transcribing_, item, &GalleryController::transcribingChanged);
}

// ---- sharing, revealing, exporting

void GalleryController::share(const QStringList& files) {
    if (!files.isEmpty()) Q_EMIT shareRequested(files);
}

void GalleryController::reveal(const GalleryItem& item) {
    // Where no file manager answers on the bus, xdg-open takes seconds to
    // find out whether anything opens folders: the row says at once that the
    // folder is being opened, and a failure then says where it is.
    const QString opening = RevealNote::openingText(QFileInfo(item.url).absolutePath());
    setExportMessage(opening);
    tellWhetherShown(FileManagerReveal::reveal(item.url), opening);
}

void GalleryController::tellWhetherShown(const QFuture<FileManagerReveal::Shown>& answer,
                                         const std::optional<QString>& opening) {
    whenReady(answer, this, [this, opening](const FileManagerReveal::Shown& shown) {
        if (shown) {
            if (opening && exportMessage_ == opening) setExportMessage(std::nullopt);
            return;
        }
        // What the row said stays in front (an export's outcome), the opening
        // notice does not; either way the row is read again from its start.
        QString told = shown.error().errorDescription();
        if (exportMessage_ && exportMessage_ != opening) told = *exportMessage_ + QLatin1Char(' ') + told;
        setExportMessage(std::nullopt);
        setExportMessage(told);
    });
}

void GalleryController::exportSelection() {
    // The progress stands in the bar's place while a run goes on.
    if (batch_->isRunning() || !hooks_.chooseFolder) return;
    QList<GalleryItem> items;
    for (const GalleryItem& item : models_.gallery.items())
        if (selection_.contains(item.url)) items.append(item);
    if (items.isEmpty()) return;
    const QString title = tr("Choose where to save %1 exported captures.").arg(items.size());
    QPointer<GalleryController> self(this);
    hooks_.chooseFolder(title, exportStartFolder(), [self, items](const std::optional<QString>& folder) {
        if (!self || !folder || folder->isEmpty() || self->batch_->isRunning()) return;
        self->models_.preferences.setExportPath(*folder);
        BatchExport::Options options;
        options.destination = *folder;
        self->exportPending_ = true;
        // The run outlives the tab: the file is shown even when the tab has
        // gone, and only the tab's own message and selection are dropped.
        whenReady(self->batch_->run(items, options), QCoreApplication::instance(),
                  [self](const QStringList& written) {
                      std::optional<QFuture<FileManagerReveal::Shown>> shown;
                      if (!written.isEmpty()) shown = FileManagerReveal::reveal(written.first());
                      // A tab left meanwhile has no row to tell a failure in.
                      if (!self) return;
                      self->exportFinished(written);
                      if (shown) self->tellWhetherShown(*shown, std::nullopt);
                  });
        self->updateExporting();
    });
}

QString GalleryController::exportStartFolder() const {
    if (const QString last = models_.preferences.exportPath(); !last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

void GalleryController::exportFinished(const QStringList& written) {
    const QStringList& failures = batch_->failures();
    // Only photos are exported, so only photos are counted (a video is
    // skipped on purpose, it did not fail), and the first failure says why.
    if (failures.size() == 1)
        setExportMessage(failures.first());
    else if (!failures.isEmpty())
        setExportMessage(tr("%1 of %2 photos could not be exported. %3")
                             .arg(failures.size())
                             .arg(batch_->total())
                             .arg(failures.first()));
    else if (batch_->skipped() > 0)
        setExportMessage(tr("%1 exported · %2 videos skipped").arg(written.size()).arg(batch_->skipped()));
    exportPending_ = false;
    setSelection({}, false);
    updateExporting();
}

void GalleryController::updateExporting() {
    // The bar keeps showing the progress until the tab has taken in the run's
    // end (its message, the selection ended), so the buttons never flash back.
    const bool exporting = batch_->isRunning() || exportPending_;
    setField(this, exporting_, exporting, &GalleryController::exportingChanged);
}

// ---- deleting

bool GalleryController::deletesFromPhotos() const {
    return models_.preferences.deleteScope() == DeleteScope::both;
}

void GalleryController::ask(const Confirmation& question, std::function<void()> confirmed) {
    if (hooks_.confirm) hooks_.confirm(question, std::move(confirmed));
}

void GalleryController::askToDelete(const GalleryItem& item) {
    Confirmation question;
    question.kind = Confirmation::Kind::deleteOne;
    question.title = tr("Delete this capture?");
    question.message =
        deletesFromPhotos()
            ? tr("It moves to Recently Deleted, and its copy in your photo library is removed as well.")
            : tr("It moves to Recently Deleted, where you can put it back for 30 days. A copy in your photo library is "
                 "not affected.");
    question.confirm = tr("Delete");
    ask(question, [self = QPointer<GalleryController>(this), item] {
        if (self) self->deleteItems({item}, false);
    });
}

void GalleryController::askToDeleteSelection() {
    const qsizetype count = selection_.size();
    Confirmation question;
    question.kind = Confirmation::Kind::deleteSelection;
    question.title = tr("Delete these captures?");
    if (deletesFromPhotos())
        question.message =
            tr("They move to Recently Deleted, and their copies in your photo library are removed as well.");
    question.confirm = tr("Delete %1 capture%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
    ask(question, [self = QPointer<GalleryController>(this)] {
        if (!self) return;
        // The captures still listed, newest first; stale selections drop out.
        QList<GalleryItem> doomed;
        for (const GalleryItem& item : self->models_.gallery.items())
            if (self->selection_.contains(item.url)) doomed.append(item);
        self->setSelection({}, false);
        self->deleteItems(doomed, true);
    });
}

void GalleryController::askToEmptyTrash() {
    const qsizetype count = trash_->entries().size();
    Confirmation question;
    question.kind = Confirmation::Kind::emptyTrash;
    question.title = tr("Delete everything in Recently Deleted?");
    question.message = tr("These cannot be recovered afterwards. Copies in Photos are not affected.");
    question.confirm = QStringLiteral("Delete %1 item%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
    ask(question, [self = QPointer<GalleryController>(this)] {
        if (self) self->trash_->empty();
    });
}

void GalleryController::putBack(const TrashEntry& entry) {
    if (auto back = trash_->putBack(entry); !back)
        qCWarning(lcGallery, "Could not put back: %s", qUtf8Printable(back.error().errorDescription()));
}

void GalleryController::destroy(const TrashEntry& entry) { trash_->destroy(entry); }

void GalleryController::deleteItems(const QList<GalleryItem>& items, bool bulk) {
    if (items.isEmpty()) return;
    // The deletion outlives the tab: it holds the trash and reaches the
    // controller only while it still exists.
    Gallery& gallery = models_.gallery;
    std::shared_ptr<Trash> trash = trash_;
    QPointer<GalleryController> self(this);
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
    if (!deletesFromPhotos()) {
        moveFiles();
        return;
    }
    QStringList paths;
    for (const GalleryItem& item : items) paths.append(item.url);
    whenFinished(models_.library.deleteFromPhotos(paths), &gallery, [moveFiles](const QFuture<int>&) { moveFiles(); });
}

void GalleryController::deletionEnded(const QStringList& failed, bool bulk) {
    const QList<GalleryItem>& items = models_.gallery.items();
    // A bulk deletion features the newest remaining capture; a single one
    // only when it took the featured capture away.
    if (bulk || !featured_ || captures_->rowOf(featured_->url) < 0)
        setFeatured(items.isEmpty() ? std::nullopt : std::optional<GalleryItem>(items.first()));
    if (failed.size() == 1 && !bulk)
        setExportMessage(tr("%1 could not be moved to Recently Deleted.").arg(failed.first()));
    else if (!failed.isEmpty())
        setExportMessage(tr("%1 capture%2 could not be moved to Recently Deleted.")
                             .arg(failed.size())
                             .arg(failed.size() == 1 ? QString() : QStringLiteral("s")));
    Q_EMIT deletionFinished();
}
