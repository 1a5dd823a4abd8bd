#include "screen/capture_insight.h"

#include "core/main_thread.h"
#include "core/when_ready.h"
#include "platform/xdg_paths.h"
#include "screen/calendar_event.h"
#include "screen/link_detector.h"
#include "screen/text_reader.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

CaptureInsight::CaptureInsight(Hooks hooks, QObject* parent) : ShotExamining(parent), hooks_(std::move(hooks)) {
    if (!hooks_.clock) hooks_.clock = [] { return QDateTime::currentDateTime(); };
    if (!hooks_.reader) hooks_.reader = &CaptureInsight::text;
    if (!hooks_.opener) hooks_.opener = [](const QUrl& file) { return QDesktopServices::openUrl(file); };
}

CaptureInsight::~CaptureInsight() = default;

void CaptureInsight::setFindings(QList<ShotFinding> findings) {
    assertMainThread();
    if (findings == findings_) return;
    findings_ = std::move(findings);
    Q_EMIT findingsChanged(findings_);
}

void CaptureInsight::examine(const QUuid& shotID, const QImage& image) {
    assertMainThread();
    Q_UNUSED(shotID);
    const uint64_t examination = ++latestExamination_;
    whenReady(QtConcurrent::run(QThreadPool::globalInstance(), [reader = hooks_.reader, image] { return reader(image); }),
              this, [this, examination](const QString& text) {
                  // A newer shot is being read: these findings would describe an older one.
                  if (examination != latestExamination_) return;
                  if (text.isEmpty()) return;
                  setFindings(findingsIn(text, hooks_.clock()));
              });
}

QString CaptureInsight::text(const QImage& image) { return TextReader::read(image); }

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
