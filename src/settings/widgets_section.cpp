/*
 * Lays out a notice card that holds no settings: a caption with a badge, then a glass panel with
 * an explanation, a suggestion for the meantime and a help row, separated by hairlines. Everything
 * is created once in the constructor and there is no refresh step. The only way out is the help
 * row, whose click is passed on as helpRequested(); showing the help is left to whoever connects
 * to that signal.
 */
#include "settings/widgets_section.h"

#include "ui/controls/ink_label.h"
#include "settings/settings_row.h"
#include "settings/settings_group.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/glass_surface.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// "COMING SOON" in black on an accent capsule.
class Badge : public QWidget {
public:
    Badge(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("comingSoonBadge"));
        const QFont font = captionFont(this, 8.5, QFont::Black, 0.6);
        // Set on the widget as well, because a painter on a widget starts with that widget's font.
        // The text is then drawn in the font it was measured in.
        setFont(font);
        const QFontMetrics metrics(font);
        // Adds 6 points at each side and 2 above and below: text 60 wide and 11 high makes a badge
        // of 72 by 15.
        setFixedSize(metrics.horizontalAdvance(text_) + 2 * 6, metrics.height() + 2 * 2);
        // The text is painted and not held by a label, so assistive tools would find no name
        // without this.
        setAccessibleName(text_);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The capsule goes down first, since it would cover text drawn before it.
        painter.fillPath(GlassPainter::capsulePath(QRectF(rect())), Palette::accent());
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// A full-width hairline.
QWidget* hairline(QWidget* parent) {
    class Line final : public QWidget {
    public:
        explicit Line(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(rect(), Palette::hairline().in(this));
        }
    };
    return new Line(parent);
}

QLabel* wrapped(const QString& text, double pixels, QFont::Weight weight, const AdaptiveColor& colour,
                QWidget* parent) {
    auto* label = new InkLabel(text, colour, parent);
    // sizedFont() takes the label itself, so the label has to be created before its font can be
    // chosen.
    label->setFont(sizedFont(label, pixels, weight));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

WidgetsSection::WidgetsSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("widgetsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(7);
    QLabel* caption = SettingsGroup::caption(tr("Widgets"), this);
    // Maximum stops the caption from growing past its own text, so the badge sits right beside it
    // and the stretch at the end takes the spare width.
    caption->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    header->addWidget(caption, 0, Qt::AlignVCenter);
    header->addWidget(new Badge(tr("COMING SOON"), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout->addLayout(header);

    // The panel is the parent of the widgets placed in it below, so they are destroyed along with
    // it.
    GlassSurface* card = GlassSurface::panel(SettingsGroup::kPanelRadius, this);
    card->setObjectName(QStringLiteral("settingsPanel"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(11);
    column->addWidget(wrapped(tr("Orlune's own desktop widgets \u2014 shot counts, recent captures and mode shortcuts "
                                 "\u2014 are not available on Linux yet."),
                              11.5, QFont::Normal, Palette::chrome(), card));
    column->addWidget(hairline(card));

    auto* meanwhile = new QHBoxLayout;
    meanwhile->setSpacing(9);
    auto* symbol = new QLabel(card);
    const int box = SymbolIcons::glyphBox(15);
    symbol->setPixmap(SymbolIcons::tinted(QStringLiteral("photo.on.rectangle.angled"), QSize(box, box),
                                          Palette::accent(), devicePixelRatioF()));
    // Reserves at least 20 points so the text beside it starts at a steady place: a box of 17 is
    // centred in 20, while a box of 24 keeps its 24.
    symbol->setFixedWidth(std::max(20, box));
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    meanwhile->addWidget(symbol, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    lines->addWidget(wrapped(tr("Keep your shots in view meanwhile"), 12, QFont::DemiBold, Palette::chrome(), card));
    lines->addWidget(wrapped(tr("Everything you capture is saved in the Tamsel folder of your Pictures folder, so your "
                                "file manager and photo viewer always show your latest shots."),
                             11, QFont::Normal, Palette::dim(), card));
    // The text takes the remaining width, and the symbol keeps its fixed one.
    meanwhile->addLayout(lines, 1);
    column->addLayout(meanwhile);
    column->addWidget(hairline(card));

    // Capturing `this` is sound because the row sits inside the section and is destroyed with it.
    helpRow_ = SettingsRow::button(tr("How do I keep them in view?"), [this] { Q_EMIT helpRequested(); }, card);
    column->addWidget(helpRow_);
    layout->addWidget(card);
}
