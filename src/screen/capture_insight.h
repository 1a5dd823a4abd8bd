#pragma once

#include "platform/system/thread_policy.h"
#include "screen/date_detector.h"
#include "screen/shot_examining.h"
#include "screen/text_reader.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QRegion>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SerialWorkQueue;

// Reads the text of each new screenshot and looks for the first web link and
// the first date still to come; the preview panel offers them on the newest
// card. Main thread; the text is read on a thread of its own
// ("orlune.screen.text", started by the first examination, at idle priority so
// that it never takes a processor from anything else), one shot after another:
// never on Qt's global pool, where the region picker freezes the screen. The
// engine (in a helper process, see TextReader) is loaded by the first reading
// and kept while shots come in: setting it up costs about as much as a
// quarter of a reading. Once no shot has come for the quiet time it is let go
// and its memory handed back to the system; the reader rests on destruction too.
//
// Each examination belongs to its shot: one overtaken by a newer `examine`
// is dropped when it ends, so the findings always describe the newest shot.
// The findings are worked out on the reading thread too, in time linear in
// the text and from its first part only (ExaminedText): the main thread only
// takes them.
// Going away ends a reading under way at once (the helper is killed), so a
// quit never waits for a reading.
class CaptureInsight : public ShotExamining {
    Q_OBJECT

public:
    // Reads the text of a picture; called on the reading thread only.
    using Reader = std::function<QString(const QImage& image)>;
    // Opens a written calendar file; true when it was taken.
    using Opener = std::function<bool(const QUrl& file)>;
    // Called on the reading thread once the newest shot was read and no other
    // came for the quiet time: the reader lets go of what it holds.
    using Rest = std::function<void()>;
    // Called on the main thread as the insight goes: a reading under way ends
    // at once, and none starts after it.
    using Abandon = std::function<void()>;

    // How long the engine is kept after the newest shot was read.
    static constexpr std::chrono::milliseconds kQuietTime{60'000};
    // How long going away waits for the reading thread once the reading was
    // abandoned; after that the thread is left to end alone (logged).
    static constexpr std::chrono::milliseconds kEndingWait{2'000};

    // What a test or another desktop replaces; each one left empty is the
    // system's own: the clock (asked on the reading thread), Tesseract (let
    // go when it rests, killed when abandoned) and the desktop's calendar. A
    // reader given without `abandon` must end each reading by itself.
    struct Hooks {
        DateDetector::Clock clock;
        Reader reader;
        Opener opener;
        Rest rest;
        std::chrono::milliseconds quietTime = kQuietTime;
        Abandon abandon = {};
    };

    // With the system's own hooks.
    explicit CaptureInsight(QObject* parent = nullptr);
    explicit CaptureInsight(Hooks hooks, QObject* parent = nullptr);

    // The system's own hooks, as an insight made without any uses them; the
    // reader's helper as `reader` says (the installed one by default).
    static Hooks systemHooks(const TextReader::Options& reader = {});
    ~CaptureInsight() override;

    // At most two: the link, then the date; either may be missing.
    const QList<ShotFinding>& findings() const override { return findings_; }
    void setFindings(QList<ShotFinding> findings);
    void clearFindings() override { setFindings({}); }

    // Reads the shot's text off the main thread, then replaces the findings
    // with what it holds; a shot without text leaves them as they are. The
    // part `leftOut` covers is not read.
    void examine(const QUuid& shotID, const QImage& image, const QRegion& leftOut) override;

    // Writes a one-hour event from `date` into a new file under
    // $XDG_CACHE_HOME/Tamsel/Events/ and hands it to the opener (the
    // desktop's calendar). True when the file was written and taken; else the
    // file is removed.
    bool addToCalendar(const QDateTime& date, const QString& title) override;

    // ---- The detectors, without a screen ----

    static std::optional<QUrl> firstLink(const QString& text);
    static std::optional<DateDetector::Found> firstDate(const QString& text, const QDateTime& now);
    // The findings a text gives: the link, then the date. Any thread.
    static QList<ShotFinding> findingsIn(const QString& text, const QDateTime& now);

private:
    QList<ShotFinding> findings_;
    Hooks hooks_;
    // What the reading thread shares with the insight; its work holds it, so
    // a reading left to end on its own after the insight went touches
    // nothing of the insight.
    struct Shared {
        // Raised by every examine and by going away: an examination that
        // ends with an older one is dropped. Read by the reading thread to
        // skip a shot overtaken before its turn.
        std::atomic<uint64_t> latestExamination = 0;
        // The reading thread, as it named itself in its last work: moved off
        // the idle policy to end quickly when the insight goes.
        std::atomic<ThreadPolicy::Handle> thread = 0;
        // Held while findings are handed to the insight, and as it goes:
        // once it has gone, none are.
        std::mutex handing;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    // Started when the newest shot has been read; at its end the reader rests.
    QTimer quiet_;
    // Last, so it is joined first: no reading is running once the rest goes.
    std::unique_ptr<SerialWorkQueue> reading_;
};
