#include "updates/sheets/release_notes_body.h"
#include "updates/sheets/release_notes_line.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using Kind = ReleaseNotesBody::BlockKind;
using Blocks = QList<ReleaseNotesBody::Block>;

ReleaseNotesBody::Block heading(const char* text) { return {Kind::heading, QString::fromUtf8(text)}; }
ReleaseNotesBody::Block bullet(const char* text) { return {Kind::bullet, QString::fromUtf8(text)}; }
ReleaseNotesBody::Block line(const char* text) { return {Kind::text, QString::fromUtf8(text)}; }
ReleaseNotesBody::Block code(const char* text) { return {Kind::code, QString::fromUtf8(text)}; }

TEST(ReleaseNotesBody, DrawsWhatIsMeantForUsersAsBlocks) {
    const std::pair<const char*, Blocks> cases[] = {
        {"## Install\nrun\n## What's new\n- Faster", {heading("What's new"), bullet("Faster")}},
        {"## Checksums\nabc\n### x\ny", {}},
        {"##   Notes to self\nsecret\n## Fixed\nok", {heading("Fixed"), line("ok")}},
        {"## Installation\na\n## Upgrade guide\nb\n## SHA256 sums\nc\n## for me\nd", {}},
        {"## How to install\na\n## SHA-256\nb", {heading("How to install"), line("a"), heading("SHA-256"), line("b")}},
        {"```swift\nlet x = 1\n```", {code("let x = 1")}},
        {"```\n```", {code("")}},
        {"a\n```\nb", {line("a")}},
        {"-word\n* item\n  - item", {line("-word"), line("* item"), bullet("item")}},
        {"## \n", {line("##")}},
        {"", {}},
        // A "## " line inside a fence is still judged as a heading by the filter.
        {"```\n## Install\nx\n```\nafter", {}},
    };
    for (const auto& [notes, expected] : cases) {
        EXPECT_EQ(ReleaseNotesBody::blocks(QString::fromUtf8(notes)), expected) << notes;
    }
}

TEST(ReleaseNotesBody, EveryLineBreakOfTheNotesEndsALine) {
    EXPECT_EQ(ReleaseNotesBody::blocks(QStringLiteral("## A\r\n- b\r\nc")),
              ReleaseNotesBody::blocks(QStringLiteral("## A\n- b\nc")));
    EXPECT_EQ(ReleaseNotesBody::blocks(QStringLiteral("```\r\none\r\ntwo\r\n```")), Blocks{code("\none\n\ntwo\n")});
    const QString separators = QStringLiteral("a\u000Bb\u000Cc\u0085d\u2028e\u2029f\rg");
    EXPECT_EQ(ReleaseNotesBody::lines(separators),
              (QStringList{"a", "b", "c", "d", "e", "f", "g"}));
    EXPECT_EQ(ReleaseNotesBody::userFacingNotes(QStringLiteral("  keep  \n## Install\nx")), QStringLiteral("  keep  "));
}

// The browser of the one line of running text in a body.
QTextBrowser* onlyLine(const ReleaseNotesBody& body) {
    const auto lines = body.findChildren<ReleaseNotesLine*>();
    return lines.size() == 1 ? lines.front() : nullptr;
}

// Clicks the link in a line of text that leads to `target`.
bool clickLink(QTextBrowser& browser, const QString& target) {
    for (int y = 1; y < browser.viewport()->height(); y += 2) {
        for (int x = 1; x < browser.viewport()->width(); x += 2) {
            if (browser.anchorAt(QPoint(x, y)) != target) continue;
            QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, QPoint(x, y));
            return true;
        }
    }
    return false;
}

TEST(ReleaseNotesBody, OnlyWebLinksOpenOnePerClick) {
    for (const char* target : {"https://a.b", "file:///etc/passwd", "javascript:alert(1)"}) {
        QList<QUrl> opened;
        ReleaseNotesBody body(QStringLiteral("see [x](%1) now").arg(QString::fromUtf8(target)),
                              {[&](const QUrl& url) { opened.append(url); }});
        body.resize(360, 80);
        body.show();
        QTextBrowser* browser = onlyLine(body);
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&body));
        ASSERT_TRUE(clickLink(*browser, QString::fromUtf8(target))) << target;
        if (QString::fromUtf8(target).startsWith(QStringLiteral("https"))) {
            EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromUtf8(target))});
        } else {
            EXPECT_TRUE(opened.isEmpty()) << target;
        }
    }
}

TEST(ReleaseNotesBody, NothingTheNotesPointAtIsLoaded) {
    // A red picture on disk that notes name as an image, in Markdown and in HTML.
    const QString picture = qEnvironmentVariable("HOME") + QStringLiteral("/p.png");
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QString url = QUrl::fromLocalFile(picture).toString();
    for (const QString& notes : {QStringLiteral("![i](%1)").arg(url), QStringLiteral("<img src=\"%1\">").arg(url),
                                 QStringLiteral("- <img src=\"%1\"> and ![i](%1)").arg(url)}) {
        ReleaseNotesBody body(notes, {[](const QUrl&) { ADD_FAILURE() << "nothing opens"; }});
        body.resize(360, 120);
        const QImage shown = body.grab().toImage();
        bool anyRed = false;
        for (int y = 0; y < shown.height() && !anyRed; ++y)
            for (int x = 0; x < shown.width() && !anyRed; ++x) anyRed = shown.pixelColor(x, y) == QColor(Qt::red);
        EXPECT_FALSE(anyRed) << notes.toStdString();
        for (const QTextBrowser* browser : body.findChildren<QTextBrowser*>()) {
            EXPECT_TRUE(browser->document()->resource(QTextDocument::ImageResource, QUrl(url)).isNull());
        }
    }
}

TEST(ReleaseNotesBody, ALineMarkdownEmptiesShowsAsWritten) {
    const ReleaseNotesBody body(QStringLiteral("---"));
    const QTextBrowser* browser = onlyLine(body);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->toPlainText(), QStringLiteral("---"));
    const ReleaseNotesBody emphasis(QStringLiteral("**bold** and `code`"));
    EXPECT_EQ(onlyLine(emphasis)->toPlainText(), QStringLiteral("bold and code"));
}

}  // namespace
