// Texts a reading can give that once held the window for minutes (a dense
// terminal, a column of digits, a long identifier, a link followed by a run
// of brackets, noise) are examined in a moment and still give what they
// hold. The figures are bench_detectors'; here each must only end.
#include "screen/capture_insight.h"
#include "screen/examined_text.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

const QDateTime kNow(QDate(2030, 1, 1), QTime(10, 0));
// Far beyond what each takes; the quadratic detectors took minutes.
constexpr auto kLooseBound = 20s;
constexpr qsizetype kLength = 200'000;

QString repeated(const QString& piece, qsizetype length) {
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length) text += piece;
    return text;
}

QString prose() {
    return repeated(QStringLiteral("The quarterly review of the northern office went on for an hour, and "
                                   "nobody wrote down what was agreed about the budget or the schedule. "),
                    kLength);
}

// Random bytes taken as UTF-8: whatever a damaged answer holds.
QString noise(qsizetype bytes) {
    QRandomGenerator random(7);
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& byte : raw) byte = static_cast<char>(random.bounded(256));
    return QString::fromUtf8(raw);
}

struct Case {
    const char* name;
    QString text;
    // The link and date found; empty when none.
    QUrl link = {};
    QDateTime date = {};
    QString title = {};
};

TEST(DetectorCost, LongTextsAreExaminedInAMomentAndGiveWhatTheyHold) {
    const QUrl link(QStringLiteral("https://example.org/launch"));
    const QDateTime launch(QDate(2031, 6, 12), QTime(14, 30));
    const Case cases[] = {
        {"prose", prose(), {}, {}},
        {"prose after a link and a date",
         QStringLiteral("See https://example.org/launch on 12 June 2031 at 14:30\n") + prose(), link, launch,
         QStringLiteral("See https://example.org/launch on 12 June 2031 at 14:30")},
        {"digits", repeated(QStringLiteral("1 "), kLength), {}, {}},
        {"an identifier", repeated(QStringLiteral("a_"), kLength), {}, {}},
        {"a link and a run of brackets", QStringLiteral("https://example.org/launch") + QString(40'000, u')'), link, {}},
        {"noise", noise(1024 * 1024), {}, {}},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const QList<ShotFinding> found = CaptureInsight::findingsIn(c.text, kNow);
        EXPECT_LT(std::chrono::milliseconds(clock.elapsed()), kLooseBound) << c.name;
        if (c.link.isEmpty() && !c.date.isValid()) continue;  // noise may hold anything
        QList<ShotFinding> expected;
        if (!c.link.isEmpty()) expected.append(ShotFinding::linkFinding(c.link));
        if (c.date.isValid()) expected.append(ShotFinding::dateFinding(c.date, c.title));
        EXPECT_EQ(found, expected) << c.name;
    }
}

TEST(DetectorCost, OnlyTheFirstPartOfAVeryLongTextIsExamined) {
    const QString filler = repeated(QStringLiteral("word "), ExaminedText::kLength);
    const QString link = QStringLiteral("https://example.org/after");
    EXPECT_EQ(CaptureInsight::findingsIn(link + u' ' + filler, kNow).size(), 1);
    EXPECT_TRUE(CaptureInsight::findingsIn(filler + u' ' + link, kNow).isEmpty()) << "the link lies beyond what is read";
}

TEST(DetectorCost, ALoneSurrogateIsReadAsAReplacementCharacter) {
    // Not well-formed UTF-16: the detectors check nothing themselves, so the
    // text is mended first, position for position.
    const QString text = QString(QChar(0xD800)) + QStringLiteral(" https://example.org/x on 12 June 2031 ") +
                         QString(QChar(0xDC00)) + QChar(0xD83D);
    const QString examined = ExaminedText::of(text);
    ASSERT_EQ(examined.size(), text.size());
    EXPECT_EQ(examined.front(), QChar(QChar::ReplacementCharacter));
    EXPECT_TRUE(QStringView(examined).isValidUtf16());
    const QList<ShotFinding> found = CaptureInsight::findingsIn(text, kNow);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.front().url, QUrl(QStringLiteral("https://example.org/x")));
    // A pair is never cut in two at the end of the part examined.
    const QString pair = QStringLiteral("ab") + QChar(0xD83D) + QChar(0xDE00);
    EXPECT_EQ(ExaminedText::of(pair, 3), QStringLiteral("ab"));
}

}  // namespace
