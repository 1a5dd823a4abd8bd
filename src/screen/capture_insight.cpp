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
#include "screen/text_reader.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <future>

Q_DECLARE_LOGGING_CATEGORY(lcScreen)

CaptureInsight::CaptureInsight(QObject* parent) : CaptureInsight(Hooks{}, parent) {}

CaptureInsight::CaptureInsight(Hooks hooks, QObject* parent) : ShotExamining(parent), hooks_(std::move(hooks)) {
    Hooks system = systemHooks();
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

CaptureInsight::Hooks CaptureInsight::systemHooks() {
    // One reader: its helper is started by a reading, on the reading thread,
    // used there only, and ended there after the quiet time; the allocator
    // then hands the freed heap of the pictures sent back to the system.
    auto reader = std::make_shared<TextReader>();
    return {
        [] { return QDateTime::currentDateTime(); },
        [reader](const QImage& image) { return reader->read(image); },
        [](const QUrl& file) { return QDesktopServices::openUrl(file); },
        [reader] {
            reader->release();
            FreeMemory::returnToSystem();
        },
    };
}

CaptureInsight::~CaptureInsight() {
    if (!reading_) return;
    // The reader rests where it reads, before the thread goes: what it holds
    // (a helper process) belongs to that thread. Shots still waiting are skipped.
    ++latestExamination_;
    std::promise<void> rested;
    reading_->post([rest = hooks_.rest, &rested] {
        rest();
        rested.set_value();
    });
    rested.get_future().wait();
}

void CaptureInsight::setFindings(QList<ShotFinding> findings) {
    setField(this, findings_, std::move(findings), &CaptureInsight::findingsChanged);
}

void CaptureInsight::examine(const QUuid& shotID, const QImage& image, const QRegion& leftOut) {
    assertMainThread();
    Q_UNUSED(shotID);
    const uint64_t examination = ++latestExamination_;
    quiet_.stop();
    // A shot of nothing but our own windows: none of its text is new.
    if (QRegion(image.rect()).subtracted(leftOut).isEmpty()) {
        if (reading_) quiet_.start();
        return;
    }
    // The idle policy: reading the text never slows the preview card, the
    // next shot or anything else that wants a processor.
    if (!reading_) reading_ = std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.screen.text"), QThread::IdlePriority);
    reading_->post([this, reader = hooks_.reader, image, leftOut, examination] {
        // Shots taken in a burst: only the newest is worth reading.
        if (examination != latestExamination_.load()) return;
        const QString text = reader(leftOut.isEmpty() ? image : TextPage::blankedOut(image, leftOut));
        QMetaObject::invokeMethod(
            this,
            [this, examination, text] {
                // A newer shot is being read: these findings would describe an older one.
                if (examination != latestExamination_) return;
                // The engine stays for the next shot until the quiet time has passed.
                quiet_.start();
                if (text.isEmpty()) return;
                setFindings(findingsIn(text, hooks_.clock()));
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
