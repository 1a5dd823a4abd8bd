/*
 * Builds a help dialog completely in its constructor: a header, the texts of steps() as numbered
 * lines, a hairline, a tip and the Done button. Small helpers create the labels and symbols, and
 * layouts place them. Once everything is in place, the height is measured at the fixed width and
 * the size is locked, so content added later would not enlarge the dialog. paintEvent() supplies
 * the background under the child widgets.
 */
#include "settings/widget_help.h"

#include "ui/controls/ink_label.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel* wrapped(const QString& text, double pixels, QFont::Weight weight, const AdaptiveColor& colour,
                QWidget* parent) {
    auto* label = new InkLabel(text, colour, parent);
    label->setFont(sizedFont(label, pixels, weight));
    label->setWordWrap(true);
    // Markup characters in a translated text then show as written and are not interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* symbol(const QString& name, double pixels, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int box = SymbolIcons::glyphBox(pixels);
    // The parent's pixel ratio goes into the request because the label has only just been made,
    // and the parent's screen is the one that matters for sharpness.
    label->setPixmap(SymbolIcons::tinted(name, QSize(box, box), Palette::accent(), parent->devicePixelRatioF()));
    label->setFixedSize(box, box);
    return label;
}

// A step's number in black on an accent disc, 19 points across.
class StepNumber : public QLabel {
public:
    // The number is kept as the label's text, which paintEvent() reads back through text().
    StepNumber(int number, QWidget* parent) : QLabel(QString::number(number), parent) {
        setObjectName(QStringLiteral("stepNumber"));
        setFixedSize(19, 19);
        setAlignment(Qt::AlignCenter);
        setFont(sizedFont(this, 11, QFont::Bold));
    }

protected:
    // Replaces QLabel's own painting, so the number has to be drawn here as well, and after the
    // disc, which would otherwise cover it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent());
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::black);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

QWidget* hairline(QWidget* parent) {
    class Line final : public QWidget {
    public:
        // Only the height is fixed, leaving the layout free to stretch the line across the column.
        explicit Line(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

    protected:
        // The temporary painter is destroyed at the end of this statement, so painting has ended
        // before the handler returns.
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::hairline().in(this)); }
    };
    return new Line(parent);
}

}  // namespace

// The order matters, because the dialog numbers the steps by their position in this list.
QStringList WidgetHelp::steps() {
    return {tr("Open your file manager."), tr("Go to Pictures, then Tamsel."),
            tr("Add the folder to the sidebar (Bookmarks or Places).")};
}

WidgetHelp::WidgetHelp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("widgetHelp"));
    // Set while the dialog is still hidden, since Qt applies a change of modality only when a
    // window is next shown.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Keeping your shots in view"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    // No automatic spacing: the gaps between the blocks are the explicit addSpacing() calls, which
    // can therefore differ.
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(symbol(QStringLiteral("square.grid.2x2.fill"), 19, this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title = wrapped(tr("Keeping your shots in view"), 16, QFont::DemiBold, Palette::chrome(), this);
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);
    titles->addWidget(wrapped(tr("Your file manager can keep the folder one click away."), 11.5, QFont::Normal,
                              Palette::dim(), this));
    // The stretch gives the titles all the width the symbol leaves, so they wrap as late as
    // possible.
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(16);

    auto* list = new QVBoxLayout;
    list->setSpacing(13);
    const QStringList texts = steps();
    for (int index = 0; index < texts.size(); ++index) {
        auto* step = new QHBoxLayout;
        step->setSpacing(11);
        // Positions count from 0 and steps from 1. Top alignment keeps the disc beside the first
        // line when the text wraps.
        step->addWidget(new StepNumber(index + 1, this), 0, Qt::AlignTop);
        QLabel* text = wrapped(texts.at(index), 12.5, QFont::Normal, Palette::chrome(), this);
        text->setObjectName(QStringLiteral("stepText"));
        // Takes the width left beside the disc, which also sets where the step's text wraps.
        step->addWidget(text, 1);
        list->addLayout(step);
    }
    column->addLayout(list);
    column->addSpacing(15);
    column->addWidget(hairline(this));
    column->addSpacing(15);

    auto* tip = new QHBoxLayout;
    tip->setSpacing(9);
    tip->addWidget(symbol(QStringLiteral("photo.on.rectangle.angled"), 13, this), 0, Qt::AlignTop);
    QLabel* tipText = wrapped(tr("Everything Orlune captures goes into this folder, and into Orlune's photo library "
                                 "when you allow it."),
                              11.5, QFont::Normal, Palette::dim(), this);
    tipText->setObjectName(QStringLiteral("tip"));
    tip->addWidget(tipText, 1);
    column->addLayout(tip);
    column->addSpacing(18);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    done_ = new CapsuleButton(tr("Done"), CapsuleButton::Style::accent, CapsuleButton::Size::large, this);
    done_->setObjectName(QStringLiteral("doneButton"));
    buttons->addWidget(done_);
    column->addLayout(buttons);
    // Closes the dialog with the Accepted result, so a caller can tell Done from a dismissal that
    // rejects it.
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    // As tall as its wrapped lines need at its width.
    setFixedSize(kWidth, column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth) : column->sizeHint().height());
}

void WidgetHelp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The colour is looked up at each paint, so a repaint is enough to follow a change of
    // appearance.
    painter.fillRect(rect(), Palette::sheet().in(this));
}
