/*
 * Draws one line of Markdown in a text browser stripped of its frame, scroll bars and background,
 * so that it reads like a label with links. The constructor fills a document that loads nothing
 * and routes link clicks through a check of the scheme. The layout then asks for a height at a
 * given width, which is measured from the document itself.
 */
#include "updates/sheets/release_notes_line.h"

#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QtMath>

namespace {

constexpr double kFontPixels = 12.0;

// A document that never loads what its text points at: images and style
// sheets named by remote notes stay unloaded, local files above all.
class InertTextDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

bool isWebLink(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

}  // namespace

ReleaseNotesLine::ReleaseNotesLine(const QString& line, std::function<void(const QUrl&)> open, QWidget* parent)
    : QTextBrowser(parent) {
    auto* document = new InertTextDocument(this);
    // Without this the document's own margin would indent the line and add to the height measured
    // below.
    document->setDocumentMargin(0);
    document->setMarkdown(line, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub) |
                                    QTextDocument::MarkdownNoHTML);
    if (document->toPlainText().trimmed().isEmpty()) document->setPlainText(line);
    // The browser does not take ownership here; the document is freed as its child, through the
    // parent given above.
    setDocument(document);

    // The browser must not follow links by itself: anchorClicked is still sent, and the handler
    // below decides.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [open = std::move(open)](const QUrl& url) {
        if (open && isWebLink(url)) open(url);
    });

    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    applyLook();
}

int ReleaseNotesLine::heightForWidth(int width) const {
    QTextDocument* text = document();
    // The height is read from the layout, so the document is first wrapped at the width asked
    // about. Rounding up keeps the last row whole: 30.2 becomes 31.
    text->setTextWidth(width);
    return qCeil(text->size().height());
}

QSize ReleaseNotesLine::sizeHint() const {
    // At least 1, so the text is never wrapped at a width of zero.
    const int width = std::max(this->width(), 1);
    return {width, heightForWidth(width)};
}

// Its height comes from its width alone (heightForWidth), never from a
// scrolling area's own minimum.
QSize ReleaseNotesLine::minimumSizeHint() const { return {0, 0}; }

void ReleaseNotesLine::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyLook();
}

void ReleaseNotesLine::applyLook() {
    document()->setDefaultFont(sizedFont(this, kFontPixels));
    QPalette colours = palette();
    const QColor ink = Palette::chrome().in(this);
    colours.setColor(QPalette::Text, ink);
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Link, Palette::accentInk(this));
    // setPalette() sends another PaletteChange, which leads back here; the comparison ends that
    // round.
    if (colours != palette()) setPalette(colours);
}
