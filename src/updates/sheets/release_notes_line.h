#pragma once

#include <QTextBrowser>
#include <QUrl>

#include <functional>

// One line of release notes in running text, with the feed's inline Markdown
// (emphasis, code spans, links) drawn. The notes come from outside: HTML is
// not read, no image or other resource is ever loaded, and only web links
// are handed to `open`, one call per click. A line that Markdown turns into
// nothing to show (a rule, "---") shows as it was written.
class ReleaseNotesLine : public QTextBrowser {
    Q_OBJECT

public:
    ReleaseNotesLine(const QString& line, std::function<void(const QUrl&)> open, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
};
