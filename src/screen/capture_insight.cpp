#include "screen/capture_insight.h"

#include "core/main_thread.h"
#include "core/observable_field.h"
#include "core/serial_work_queue.h"
#include "platform/system/free_memory.h"
#include "platform/files/xdg_paths.h"
#include "screen/calendar_event.h"
#include "screen/link_detector.h"
#include "screen/text_reader.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>

CaptureInsight::CaptureInsight(Hooks hooks, QObject* parent) : ShotExamining(parent), hooks_(std::move(hooks)) {
    Hooks system = systemHooks();
    if (!hooks_.clock) hooks_.clock = std::move(system.clock);
    if (!hooks_.reader) hooks_.reader = std::move(system.reader);
    if (!hooks_.opener) hooks_.opener = std::move(system.opener);
    if (!hooks_.rest) hooks_.rest = std::move(system.rest);
}

CaptureInsight::Hooks CaptureInsight::systemHooks() {
    // One reader: its engine is opened by a reading, on the reading thread,
    // used there only, and let go there when no shot waits; the allocator
    // then hands the freed heap back to the system.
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

CaptureInsight::~CaptureInsight() = default;

void CaptureInsight::setFindings(QList<ShotFinding> findings) {
    setField(this, findings_, std::move(findings), &CaptureInsight::findingsChanged);
}

void CaptureInsight::examine(const QUuid& shotID, const QImage& image) {
    assertMainThread();
    Q_UNUSED(shotID);
    const uint64_t examination = ++latestExamination_;
    // Nice 10 below the interface: reading the text never slows the preview
    // card or the next shot.
    if (!reading_) reading_ = std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.screen.text"), QThread::LowestPriority);
    reading_->post([this, reader = hooks_.reader, rest = hooks_.rest, image, examination] {
        // Shots taken in a burst: only the newest is worth reading.
        if (examination != latestExamination_.load()) return;
        const QString text = reader(image);
        QMetaObject::invokeMethod(
            this,
            [this, examination, text] {
                // A newer shot is being read: these findings would describe an older one.
                if (examination != latestExamination_) return;
                if (text.isEmpty()) return;
                setFindings(findingsIn(text, hooks_.clock()));
            },
            Qt::QueuedConnection);
        // A shot taken meanwhile is read next, with the engine still loaded.
        if (examination == latestExamination_.load()) rest();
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
    const QString folder = XdgPaths::appCache() + QStringLiteral("/Events");
    if (!QDir().mkpath(folder)) return false;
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
