/*
 * Keeps problem reports in a JSON list on disk and passes them to the backend client. submit()
 * builds an entry, puts it at the head of entries_, writes the list with save() and starts
 * deliver(), whose callback either marks the entry sent or, for an unsaved one that failed,
 * removes it with forget(). entries_ is the state they share; the callback looks its entry up by
 * id, as the list may have changed before the reply. The file is read once, at construction, and
 * content that does not decode only sets a flag that the next save() acts on.
 */
#include "services/problem_reports/feedback_store.h"

#include "core/when_ready.h"
#include "platform/files/file_ops.h"
#include "platform/files/private_folder.h"
#include "platform/files/state_file.h"
#include "platform/files/xdg_paths.h"
#include "platform/system/main_thread.h"
#include "services/backend/backend_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPromise>
#include <QSysInfo>

namespace {

Q_LOGGING_CATEGORY(lcFeedback, "com.renholt.tamsel.feedback")

constexpr int kSetAsideAttempts = 20;

// Why a report did not reach the backend, as the report sheet says it.
QString notSentReason(const BackendError& error) {
    // This refusal gets a sentence of its own; other kinds keep the backend's wording. A free
    // function has no tr(), so the translation context is named by hand.
    if (error.kind() == BackendError::Kind::notConfigured)
        return QCoreApplication::translate("FeedbackStore", "Orlune's server is not set up on this computer.");
    return error.errorDescription();
}

QString appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("?") : version;
}

QString systemVersion() {
    return QStringLiteral("%1 (Linux %2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

// The whole list, or nothing when any part of it is not an entry.
std::optional<QList<FeedbackEntry>> decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An empty array passes and gives an empty list, whereas an empty file is a parse error and
    // gives nothing.
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<FeedbackEntry> entries;
    for (const QJsonValue element : document.array()) {
        if (!element.isObject()) return std::nullopt;
        std::optional<FeedbackEntry> entry = FeedbackEntry::fromJson(element.toObject());
        // Skipping the bad entry would lose it for good, because save() rewrites the whole file
        // from the entries held in memory.
        if (!entry) return std::nullopt;
        entries.append(std::move(*entry));
    }
    return entries;
}

// The content of `source` in the new private file `target`; nothing is left
// at `target` when that fails.
std::expected<void, FileError> writeCopy(const QString& source, const QString& target) {
    // Read before the target is created, so a source that cannot be read leaves no empty file
    // behind.
    const std::expected<QByteArray, FileError> picture = FileOps::readWhole(source);
    if (!picture) return std::unexpected(picture.error());
    // Created first and opened afterwards: if QFile::open() made the file, its permissions would
    // come from the process umask.
    if (auto created = PrivateFolder::createFile(target); !created) return created;
    QFile file(target);
    std::expected<void, FileError> written = std::unexpected(FileError::failed(QString()));
    // Unbuffered, so that a failed write shows in the result rather than in a flush at close().
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        written = StateFile::writeThrough(file, *picture);
    else
        written = std::unexpected(FileError::failed(file.errorString()));
    file.close();
    if (!written) QFile::remove(target);
    return written;
}

}  // namespace

QString FeedbackStore::defaultDirectory() { return XdgPaths::appData(); }

// An empty directory stands for the default one. The client is held by reference and must outlive
// the store.
FeedbackStore::FeedbackStore(BackendClient& backend, const QString& directory, QObject* parent)
    : QObject(parent), backend_(backend), directory_(directory.isEmpty() ? defaultDirectory() : directory) {
    load();
}

QString FeedbackStore::fileName() const { return directory_ + QStringLiteral("/feedback.json"); }

QString FeedbackStore::attachmentsDirectory() const { return directory_ + QStringLiteral("/Feedback"); }

void FeedbackStore::load() {
    // No file yet is the normal first start: the flag stays false and the first save() has nothing
    // to move aside.
    if (!QFileInfo::exists(fileName())) return;
    const std::expected<QByteArray, FileError> content = FileOps::readWhole(fileName());
    std::optional<QList<FeedbackEntry>> entries = content ? decode(*content) : std::nullopt;
    // A file that cannot be read and one that cannot be decoded are treated alike: the store
    // starts with an empty list and leaves the file untouched until a save.
    if (!entries) {
        setAsideBeforeSaving_ = true;
        return;
    }
    entries_ = std::move(*entries);
}

std::expected<FeedbackStore::Taken, FeedbackError> FeedbackStore::submit(const QString& name, const QString& email,
                                                                        const QString& issue,
                                                                        const std::optional<QString>& attachment) {
    assertMainThread();
    FeedbackEntry entry;
    entry.issue = issue.trimmed();
    // Checked before the image is copied or the list changed, so a refused report leaves no trace.
    if (entry.issue.isEmpty()) return std::unexpected(FeedbackError::blankIssue());
    entry.id = QUuid::createUuid();
    entry.name = name.trimmed();
    entry.email = email.trimmed();
    entry.submitted = QDateTime::currentDateTimeUtc();
    // A failed copy does not stop the report: the entry is recorded without an attachment, while
    // deliver() below still gets the path the user chose.
    if (attachment) entry.attachment = copyAttachment(*attachment);
    entry.appVersion = appVersion();
    entry.systemVersion = systemVersion();
    // Has to come before save(), which writes what entries_ holds.
    entries_.prepend(entry);
    const std::expected<void, FileError> saved = save();
    if (saved) {
        qCInfo(lcFeedback).noquote() << QStringLiteral("Feedback recorded (%1 total)").arg(entries_.size());
        // The returned future is dropped: for a saved report it ends in success either way, and a
        // failed delivery is told by deliveryFailed().
        deliver(entry, attachment, std::nullopt);
        return Taken{};
    }
    // Its delivery is now all there is of the report: without one, the
    // report is not taken, and the sheet keeps what the user wrote.
    if (const std::expected<void, BackendError> ready = backend_.setUp(); !ready) {
        // Also deletes the image copy made above, which no entry would name any more.
        forget(entry.id);
        qCCritical(lcFeedback).noquote() << "Feedback neither saved nor sent";
        return std::unexpected(FeedbackError::notKept(saved.error().errorDescription(), notSentReason(ready.error())));
    }
    // Passing the save error marks the report as unsaved, so that a failed delivery removes it
    // from the list.
    return Taken{deliver(entry, attachment, saved.error().errorDescription())};
}

// Copies the image under a fresh UUID, so two reports with a "screenshot.png" do not collide. The
// suffix is kept, "crash.final.JPG" ending in ".JPG", and a name without one gets ".png". Only the
// bare name is returned; forget() joins it to the attachments folder again.
std::optional<QString> FeedbackStore::copyAttachment(const QString& source) const {
    const QString suffix = QFileInfo(source).suffix();
    const QString name = upperUuid(QUuid::createUuid()) + u'.' + (suffix.isEmpty() ? QStringLiteral("png") : suffix);
    const QString target = attachmentsDirectory() + u'/' + name;
    // The outer folder comes first because the other lies inside it. Each step runs only if the
    // one before succeeded, so `copied` ends up with the first error.
    std::expected<void, FileError> copied = PrivateFolder::make(directory_);
    if (copied) copied = PrivateFolder::make(attachmentsDirectory());
    if (copied) copied = writeCopy(source, target);
    if (!copied) {
        qCCritical(lcFeedback).noquote() << "Could not copy attachment:" << copied.error().errorDescription();
        return std::nullopt;
    }
    return name;
}

std::expected<void, FileError> FeedbackStore::save() {
    if (auto folder = PrivateFolder::make(directory_); !folder) {
        qCCritical(lcFeedback).noquote() << "Could not save feedback:" << folder.error().errorDescription();
        return folder;
    }
    if (setAsideBeforeSaving_) {
        // Kept under another name for whoever wants to mend it by hand.
        const QString aside = fileName() + QStringLiteral(".unreadable-") +
                              QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        std::expected<void, FileError> moved = std::unexpected(FileError::noFreeName(aside));
        // A name already taken, as after two moves within one second, leads to the next number, up
        // to 20 tries. Any other error ends the loop, since another name would not cure it.
        for (int attempt = 1; attempt <= kSetAsideAttempts && !moved; ++attempt) {
            moved = FileOps::renameNoReplace(fileName(), FileOps::numberedName(aside, attempt));
            if (!moved && moved.error().kind() != FileError::Kind::targetExists) break;
        }
        // If the file has vanished since load() there is nothing left to protect and saving goes
        // on. Any other failure stops here, because the write below would replace the unreadable
        // file.
        if (!moved && moved.error().kind() != FileError::Kind::notFound) {
            qCCritical(lcFeedback).noquote() << "Could not save feedback:" << moved.error().errorDescription();
            return moved;
        }
        // Cleared only after the move is settled; a failed one leaves the flag set for the next
        // save() to try again.
        setAsideBeforeSaving_ = false;
    }
    QJsonArray list;
    for (const FeedbackEntry& entry : entries_) list.append(entry.toJson());
    // Whole or not at all: on a full disk the reports saved before stay.
    const auto saved = StateFile::write(fileName(), QJsonDocument(list).toJson(QJsonDocument::Indented),
                                        StateFile::Readers::ownerOnly);
    if (!saved) qCCritical(lcFeedback).noquote() << "Could not save feedback:" << saved.error().errorDescription();
    return saved;
}

std::expected<void, BackendError> FeedbackStore::deliverable() { return backend_.setUp(); }

QFuture<std::expected<void, FeedbackError>> FeedbackStore::deliver(const FeedbackEntry& entry,
                                                                   const std::optional<QString>& attachment,
                                                                   const std::optional<QString>& notSaved) {
    // A QPromise cannot be copied, so the callback shares ownership and keeps it alive after this
    // function has returned.
    auto settled = std::make_shared<QPromise<std::expected<void, FeedbackError>>>();
    settled->start();
    QFuture<std::expected<void, FeedbackError>> future = settled->future();
    // The entry is a local of submit() and is gone when the reply comes, so the callback carries
    // the id instead.
    const QUuid id = entry.id;
    whenReady(backend_.submitFeedback(entry.name, entry.email, entry.issue, attachment, entry.appVersion,
                                      entry.systemVersion),
              this, [this, id, notSaved, settled](const BackendClient::Result& reply) {
                  if (reply) {
                      markSent(id);
                      settled->addResult(std::expected<void, FeedbackError>{});
                      settled->finish();
                      return;
                  }
                  qCCritical(lcFeedback).noquote() << "Feedback not delivered:" << reply.error().errorDescription();
                  // Only an unsaved report settles with an error. A saved one settles as success
                  // though delivery failed, because it remains in the list, unsent.
                  if (notSaved) {
                      forget(id);
                      settled->addResult(std::unexpected(FeedbackError::notKept(*notSaved, notSentReason(reply.error()))));
                  } else {
                      settled->addResult(std::expected<void, FeedbackError>{});
                  }
                  settled->finish();
                  Q_EMIT deliveryFailed(reply.error(), !notSaved);
              });
    return future;
}

// Changes only the list in memory and the image copy; the JSON file is not rewritten. An unknown
// id does nothing. The copy is removed first, since its name is read from the entry about to be
// erased.
void FeedbackStore::forget(const QUuid& id) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const FeedbackEntry& e) { return e.id == id; });
    if (found == entries_.end()) return;
    if (found->attachment) QFile::remove(attachmentsDirectory() + u'/' + *found->attachment);
    entries_.erase(found);
}

// Sets the mark and writes the whole list again. For a report whose first save failed this is also
// a second chance to reach the disk.
void FeedbackStore::markSent(const QUuid& id) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const FeedbackEntry& e) { return e.id == id; });
    if (found == entries_.end()) return;
    found->sent = true;
    // A failed save is logged; the report was delivered all the same.
    (void)save();
}
