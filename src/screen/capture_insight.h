#pragma once

#include "screen/date_detector.h"
#include "screen/shot_examining.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

// Reads the text of each new screenshot and looks for the first web link and
// the first date still to come; the preview panel offers them on the newest
// card. Main thread; the text is read on Qt's global pool.
//
// Each examination belongs to its shot: one overtaken by a newer `examine`
// is dropped when it ends, so the findings always describe the newest shot.
class CaptureInsight : public QObject, public ShotExamining {
    Q_OBJECT

public:
    struct Finding {
        enum class Kind { link, date };
        Kind kind = Kind::link;
        QUrl url;        // a link: http or https
        QDateTime date;  // a date
        QString title;   // a date's title, 1 to 80 characters

        static Finding link(QUrl url) { return {Kind::link, std::move(url), {}, {}}; }
        static Finding dateFinding(QDateTime date, QString title) {
            return {Kind::date, {}, std::move(date), std::move(title)};
        }
        // A link compares its URL; a date its date and title.
        friend bool operator==(const Finding& a, const Finding& b) {
            if (a.kind != b.kind) return false;
            return a.kind == Kind::link ? a.url == b.url : a.date == b.date && a.title == b.title;
        }
    };

    // Reads the text of a picture; any thread.
    using Reader = std::function<QString(const QImage& image)>;
    // Opens a written calendar file; true when it was taken.
    using Opener = std::function<bool(const QUrl& file)>;

    explicit CaptureInsight(QObject* parent = nullptr);
    ~CaptureInsight() override;

    // At most two: the link, then the date; either may be missing.
    const QList<Finding>& findings() const { return findings_; }
    void setFindings(QList<Finding> findings);
    void clearFindings() override { setFindings({}); }

    // Reads the shot's text off the main thread, then replaces the findings
    // with what it holds; a shot without text leaves them as they are.
    void examine(const QUuid& shotID, const QImage& image) override;

    // Writes a one-hour event from `date` into a new file under
    // $XDG_CACHE_HOME/Tamsel/Events/ and hands it to the opener (the
    // desktop's calendar). True when the file was written and taken; else the
    // file is removed.
    bool addToCalendar(const QDateTime& date, const QString& title);

    // What a test or another desktop replaces.
    void setClock(DateDetector::Clock clock) { clock_ = std::move(clock); }
    void setReader(Reader reader) { reader_ = std::move(reader); }
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    // ---- The reading and the detectors, without a screen ----

    // The text of a picture, "" when none is read. Blocking; any thread.
    static QString text(const QImage& image);
    static std::optional<QUrl> firstLink(const QString& text);
    static std::optional<DateDetector::Found> firstDate(const QString& text, const QDateTime& now);
    // The findings a text gives: the link, then the date.
    static QList<Finding> findingsIn(const QString& text, const QDateTime& now);

Q_SIGNALS:
    void findingsChanged(const QList<CaptureInsight::Finding>& findings);

private:
    QList<Finding> findings_;
    DateDetector::Clock clock_;
    Reader reader_;
    Opener opener_;
    // Raised by every examine: an examination that ends with an older one is dropped.
    uint64_t latestExamination_ = 0;
};
