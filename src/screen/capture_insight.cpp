#include "screen/capture_insight.h"

#include "core/serial_work_queue.h"
#include "imaging/text_page.h"
#include "platform/files/folder_handle.h"
#include "platform/files/xdg_paths.h"
#include "platform/system/free_memory.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "screen/calendar_event.h"
#include "screen/link_detector.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <future>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(insightLog, "com.renholt.tamsel.insight")

}  // namespace

Q_DECLARE_LOGGING_CATEGORY(lcScreen)

CaptureInsight::CaptureInsight(QObject* parent) : CaptureInsight(Hooks{}, parent) {}

CaptureInsight::CaptureInsight(Hooks hooks, QObject* parent) : ShotExamining(parent), hooks_(std::move(hooks)) {
    Hooks system = systemHooks();
    // Only the system's reader is abandoned by the system's hook.
    if (!hooks_.abandon) hooks_.abandon = hooks_.reader ? Abandon([] {}) : std::move(system.abandon);
    if (!hooks_.clock) hooks_.clock = std::move(system.clock);
    if (!hooks_.reader) hooks_.reader = std::move(system.reader);
    if (!hooks_.opener) hooks_.opener = std::move(system.opener);
    if (!hooks_.rest) hooks_.rest = std::move(system.rest);
    quiet_.setSingleShot(true);
    quiet_.setInterval(hooks_.quietTime);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        // Behind any shot posted since: the reader rests after it.
        if (reading_) reading_->post([rest = hooks_.rest] { rest(); });
    });
}

CaptureInsight::Hooks CaptureInsight::systemHooks(const TextReader::Options& options) {
    // One reader: its helper is started by a reading, on the reading thread,
    // used there only, and ended there after the quiet time; the allocator
    // then hands the freed heap of the pictures sent back to the system.
    auto reader = std::make_shared<TextReader>(options);
    return {
        [] { return QDateTime::currentDateTime(); },
        [reader](const QImage& image) { return reader->read(image); },
        [](const QUrl& file) { return QDesktopServices::openUrl(file); },
        [reader] {
            reader->release();
            FreeMemory::returnToSystem();
        },
        kQuietTime,
        [reader] { reader->abandon(); },
    };
}

CaptureInsight::~CaptureInsight() {
    if (!reading_) return;
    // Shots still waiting are skipped, and a reading under way ends now: a
    // quit or a logout never waits for the reader.
    {
        const std::lock_guard handing(shared_->handing);
        ++shared_->latestExamination;
    }
    hooks_.abandon();
    // At the idle policy, on a busy machine, what is left of its work (a
    // killed helper reaped, the rest) could take seconds. Where the system
    // does not let it leave that policy, it is not waited for.
    if (const auto thread = shared_->thread.load()) ThreadPolicy::leaveIdle(thread);
    // The reader rests where it reads, before the thread goes: what it holds
    // (a helper process) belongs to that thread.
    auto rested = std::make_shared<std::promise<void>>();
    std::future<void> done = rested->get_future();
    reading_->post([rest = hooks_.rest, rested] {
        rest();
        rested->set_value();
    });
    if (done.wait_for(kEndingWait) == std::future_status::ready) return;
    // Starved of a processor, or a reader that does not end: the thread
    // finishes on its own, holding only what its work holds, and ends with
    // the process.
    qCWarning(insightLog) << "the reading did not end in time after it was abandoned; it is left to end alone";
    static_cast<void>(reading_.release());
}

void CaptureInsight::setFindings(QList<ShotFinding> findings) {
    setField(this, findings_, std::move(findings), &CaptureInsight::findingsChanged);
}

void CaptureInsight::examine(const QUuid& shotID, const QImage& image, const QRegion& leftOut) {
    assertMainThread();
    Q_UNUSED(shotID);
    const uint64_t examination = ++shared_->latestExamination;
    quiet_.stop();
    // A shot of nothing but our own windows: none of its text is new.
    if (QRegion(image.rect()).subtracted(leftOut).isEmpty()) {
        if (reading_) quiet_.start();
        return;
    }
    // The idle policy: reading the text never slows the preview card, the
    // next shot or anything else that wants a processor.
    if (!reading_) reading_ = std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.screen.text"), QThread::IdlePriority);
    reading_->post([insight = this, shared = shared_, reader = hooks_.reader, clock = hooks_.clock, image, leftOut,
                    examination] {
        shared->thread = ThreadPolicy::currentThread();
        // Shots taken in a burst: only the newest is worth reading.
        if (examination != shared->latestExamination.load()) return;
        const QString text = reader(leftOut.isEmpty() ? image : TextPage::blankedOut(image, leftOut));
        if (examination != shared->latestExamination.load()) return;
        // Worked out here, so that no text, however long, holds the window.
        std::optional<QList<ShotFinding>> found;
        if (!text.isEmpty()) found = findingsIn(text, clock());
        // The insight lives while this is held and the examination is the newest.
        const std::lock_guard handing(shared->handing);
        if (examination != shared->latestExamination.load()) return;
        QMetaObject::invokeMethod(
            insight,
            [insight, examination, found = std::move(found)] {
                // A newer shot is being read: these findings would describe an older one.
                if (examination != insight->shared_->latestExamination) return;
                // The engine stays for the next shot until the quiet time has passed.
                insight->quiet_.start();
                if (found) insight->setFindings(*found);
            },
            Qt::QueuedConnection);
    });
}

std::optional<QUrl> CaptureInsight::firstLink(const QString& text) { return LinkDetector::firstLink(text); }

std::optional<DateDetector::Found> CaptureInsight::firstDate(const QString& text, const QDateTime& now) {
    return DateDetector::firstDate(text, now);
}

QList<ShotFinding> CaptureInsight::findingsIn(const QString& text, const QDateTime& now) {
    QList<ShotFinding> found;
    if (auto link = firstLink(text)) found.append(ShotFinding::linkFinding(*link));
    if (auto date = firstDate(text, now)) found.append(ShotFinding::dateFinding(date->date, date->title));
    return found;
}

bool CaptureInsight::addToCalendar(const QDateTime& date, const QString& title) {
    assertMainThread();
    // Reached without following a link below the cache folder: a linked
    // "Events" is left alone and no event is written.
    const auto events = FolderHandle::reach(XdgPaths::appCache() + QStringLiteral("/Events"));
    if (!events) {
        qCWarning(lcScreen).noquote() << "No calendar event written:" << events.error().errorDescription();
        return false;
    }
    const QString folder = events->path();
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString path = QDir(folder).filePath(uid + QStringLiteral(".ics"));
    const QByteArray event = CalendarEvent::ics(date, title, uid);
    {
        // Never into a file that is already there.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
        const bool written = !event.isEmpty() && file.write(event) == event.size() && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            QFile::remove(path);
            return false;
        }
    }
    if (!hooks_.opener(QUrl::fromLocalFile(path))) {
        QFile::remove(path);
        return false;
    }
    return true;
}
