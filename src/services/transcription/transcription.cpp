/*
 * Turns one clip's sound into text in two asynchronous steps: a one-thread pool exports the sound
 * to a file, then the backend client is given that file's path. Each step and the outcome go
 * through setState(). Both continuations carry the run number they were started with and compare
 * it with generation_, so a later transcribe() or reset() makes them stale without stopping the
 * work itself. The exported file is held by a shared pointer that travels from the pool through
 * the continuations. Clearing out leftover files uses the same pool, which puts it in one queue
 * with the exports.
 */
#include "services/transcription/transcription.h"

#include "core/when_ready.h"
#include "media/sound/audio_export.h"
#include "platform/files/folder_handle.h"
#include "platform/files/private_folder.h"
#include "platform/files/xdg_paths.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "services/backend/backend_client.h"
#include "services/transcription/exported_audio.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>

#include <expected>
#include <memory>

Q_LOGGING_CATEGORY(lcTranscription, "com.renholt.tamsel.transcription")

namespace {

using Export = std::expected<std::shared_ptr<ExportedAudio>, MovieError>;

// One export at a time, off the main thread. The pool lives as long as the
// process: an export outlives the tab that asked for it, and its file is
// removed when nobody takes it.
QThreadPool& audioPool() {
    // Both statics are initialised once, even if two threads make the first call together, and the
    // thread limit is set before a caller can get hold of the pool.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setObjectName(QStringLiteral("orlune.transcription.audio"));
        // With a single thread, tasks run in the order they were started. discardLeftovers()
        // depends on this: it picks files by name, and beside a running export it could delete the
        // file being written.
        pool.setMaxThreadCount(1);
        return true;
    }();
    (void)configured;
    return pool;
}

// Returns at once. A failure arrives as a value inside the future, so the caller has one place to
// look for both outcomes.
QFuture<Export> exportSound(const QString& clip, const QString& folder) {
    // QPromise cannot be copied, so a shared pointer lets a copyable lambda carry it to the pool.
    auto promise = std::make_shared<QPromise<Export>>();
    promise->start();
    QFuture<Export> future = promise->future();
    audioPool().start([promise, clip, folder] {
        // A default Export counts as a success holding a null pointer. Each branch below assigns
        // it, so a success that reaches the caller has a real object.
        Export result;
        // The folder must exist before the export writes into it. Its error is rewrapped as a
        // MovieError to fit the one error type of Export.
        if (auto made = PrivateFolder::make(folder); !made) {
            result = std::unexpected(MovieError(MovieError::Kind::failed, made.error().errorDescription()));
        } else if (auto path = AudioExport::toM4a(clip, folder); !path) {
            result = std::unexpected(path.error());
        } else {
            result = std::make_shared<ExportedAudio>(*path);
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

// The whole name has to match: the prefix, then upper-case hex groups of 8, 4, 4, 4 and 12 digits,
// then ".m4a". A name with lower-case hex digits is not taken for an export. The prefix enters the
// pattern unescaped, so it must stay free of characters special to regular expressions.
bool isExportName(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^%1[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.m4a$")
            .arg(QLatin1String(AudioExport::kNamePrefix)));
    return pattern.match(fileName).hasMatch();
}

}  // namespace

QFuture<QStringList> Transcription::discardLeftovers(const QString& folder) {
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    QFuture<QStringList> future = promise->future();
    audioPool().start([promise, folder] {
        QStringList removed;
        // The private folder the exports are made in, never through a link;
        // only the exports' own names go.
        const auto opened = FolderHandle::openPrivate(folder);
        // A folder that does not exist holds no leftovers: neither branch runs and the list stays
        // empty, without a warning. Other errors are logged and also give an empty list.
        if (!opened && opened.error().kind() != FileError::Kind::notFound) {
            qCWarning(lcTranscription).noquote() << "Sounds of interrupted transcriptions in" << folder
                                                 << "left alone:" << opened.error().errorDescription();
        } else if (opened) {
            const FolderHandle::Removal removal = opened->removeOwnFiles(
                [](const QByteArray& name, const FolderHandle::EntryStatus&) { return isExportName(QFile::decodeName(name)); });
            for (const QByteArray& name : removal.removed) {
                removed << QDir(folder).filePath(QFile::decodeName(name));
                qCInfo(lcTranscription).noquote() << "Removed the sound of an interrupted transcription:" << removed.last();
            }
            for (const QByteArray& name : removal.failed)
                qCWarning(lcTranscription).noquote() << "The sound of an interrupted transcription could not be removed:"
                                                     << QDir(folder).filePath(QFile::decodeName(name));
        }
        promise->addResult(removed);
        promise->finish();
    });
    return future;
}

QString Transcription::defaultAudioFolder() {
    const QString runtime = XdgPaths::appRuntime();
    return runtime.isEmpty() ? XdgPaths::appCache() + QStringLiteral("/audio") : runtime;
}

Transcription::Transcription(BackendClient& backend, QObject* parent) : Transcription(backend, Options{}, parent) {}

Transcription::Transcription(BackendClient& backend, Options options, QObject* parent)
    : QObject(parent), backend_(backend), options_(std::move(options)) {
    // Settled once here, so transcribe() can pass the folder on without checking it.
    if (options_.audioFolder.isEmpty()) options_.audioFolder = defaultAudioFolder();
}

// The runs' waits are children of this object: they go with it, and the
// files they hold are removed as they go.
Transcription::~Transcription() = default;

void Transcription::setState(const State& state) { setField(this, state_, state, &Transcription::stateChanged); }

void Transcription::reset() {
    assertMainThread();
    // Nothing is cancelled: an export or request under way runs on, finds its number out of date
    // and leaves the state alone.
    ++generation_;
    setState(State::idle());
}

void Transcription::transcribe(const GalleryItem& item) {
    assertMainThread();
    // Counted up before the video check, so that a refused item also supersedes the run before it.
    // Otherwise that run's late result would replace the failure shown here.
    const std::uint64_t run = ++generation_;
    if (!item.isVideo) {
        setState(State::failed(tr("Only videos have sound to transcribe.")));
        return;
    }
    setState(State::extracting());
    whenReady(exportSound(item.url, options_.audioFolder), this, [this, run](const Export& exported) {
        if (run != generation_) return;  // superseded: its file goes with the result
        if (!exported) {
            qCCritical(lcTranscription).noquote() << "Extract failed:" << exported.error().errorDescription();
            setState(State::failed(tr("Could not read the clip's audio.")));
            return;
        }
        const std::shared_ptr<ExportedAudio> audio = *exported;
        if (audio->bytes() <= 0) {
            audio->remove();
            setState(State::failed(tr("This clip has no sound.")));
            return;
        }
        // An export of exactly byteLimit bytes is still sent; one byte more is refused.
        if (audio->bytes() > options_.byteLimit) {
            audio->remove();
            setState(State::failed(tr("This clip is too long to transcribe.")));
            return;
        }
        setState(State::uploading());
        // The lambda's copy of `audio` keeps the file's owner alive until the reply is in.
        whenReady(backend_.transcribe(audio->path()), this, [this, run, audio](const BackendClient::Result& reply) {
            // Comes before the generation check, so the file of a superseded run is removed as
            // well.
            audio->remove();
            if (run != generation_) return;
            if (!reply) {
                qCCritical(lcTranscription).noquote() << "Transcribe failed:" << reply.error().errorDescription();
                // A missing or refused backend.json is no outage: the user can mend it.
                setState(State::failed(reply.error().kind() == BackendError::Kind::notConfigured
                                           ? tr("Transcription is not set up on this computer.")
                                           : tr("Could not reach the transcription service.")));
                return;
            }
            // Measured before trimming, so surrounding white space counts: 200,000 pass and
            // 200,001 fail. The log gets the length, not the text.
            if (reply->size() > kMostTranscriptCharacters) {
                qCCritical(lcTranscription).noquote() << "Transcribe failed: a transcript of" << reply->size()
                                                      << "characters";
                setState(State::failed(tr("The transcript is too long to show.")));
                return;
            }
            // A reply of nothing but white space ends as a failure, so a done state always has
            // text to show.
            const QString transcript = reply->trimmed();
            setState(transcript.isEmpty() ? State::failed(tr("Nothing was said in this clip.")) : State::done(transcript));
        });
    });
}
