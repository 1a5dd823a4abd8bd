#pragma once

#include "screen/date_detector.h"
#include "screen/shot_examining.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SerialWorkQueue;

// Reads the text of each new screenshot and looks for the first web link and
// the first date still to come; the preview panel offers them on the newest
// card. Main thread; the text is read on a thread of its own
// ("orlune.screen.text", started by the first examination), one shot after
// another: never on Qt's global pool, where the region picker freezes the
// screen. The engine is loaded by the first reading and let go as soon as no
// shot waits to be read, so its tens of megabytes are held only while shots
// come in; a burst of shots loads it once.
//
// Each examination belongs to its shot: one overtaken by a newer `examine`
// is dropped when it ends, so the findings always describe the newest shot.
class CaptureInsight : public ShotExamining {
    Q_OBJECT

public:
    // Reads the text of a picture; called on the reading thread only.
    using Reader = std::function<QString(const QImage& image)>;
    // Opens a written calendar file; true when it was taken.
    using Opener = std::function<bool(const QUrl& file)>;
    // Called on the reading thread once the newest shot has been read and no
    // other waits: the reader lets go of what it holds.
    using Rest = std::function<void()>;

    // What a test or another desktop replaces; each one left empty is the
    // system's own: the clock, Tesseract (let go when it rests) and the
    // desktop's calendar.
    struct Hooks {
        DateDetector::Clock clock;
        Reader reader;
        Opener opener;
        Rest rest;
    };

    explicit CaptureInsight(Hooks hooks = {}, QObject* parent = nullptr);

    // The system's own hooks, as an insight made without any uses them.
    static Hooks systemHooks();
    ~CaptureInsight() override;

    // At most two: the link, then the date; either may be missing.
    const QList<ShotFinding>& findings() const override { return findings_; }
    void setFindings(QList<ShotFinding> findings);
    void clearFindings() override { setFindings({}); }

    // Reads the shot's text off the main thread, then replaces the findings
    // with what it holds; a shot without text leaves them as they are.
    void examine(const QUuid& shotID, const QImage& image) override;

    // Writes a one-hour event from `date` into a new file under
    // $XDG_CACHE_HOME/Tamsel/Events/ and hands it to the opener (the
    // desktop's calendar). True when the file was written and taken; else the
    // file is removed.
    bool addToCalendar(const QDateTime& date, const QString& title) override;

    // ---- The detectors, without a screen ----

    static std::optional<QUrl> firstLink(const QString& text);
    static std::optional<DateDetector::Found> firstDate(const QString& text, const QDateTime& now);
    // The findings a text gives: the link, then the date.
    static QList<ShotFinding> findingsIn(const QString& text, const QDateTime& now);

private:
    QList<ShotFinding> findings_;
    Hooks hooks_;
    // Raised by every examine: an examination that ends with an older one is dropped.
    // Read by the reading thread to skip a shot overtaken before its turn.
    std::atomic<uint64_t> latestExamination_ = 0;
    // Last, so it is joined first: no reading is running once the rest goes.
    std::unique_ptr<SerialWorkQueue> reading_;
};
