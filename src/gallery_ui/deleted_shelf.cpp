/*
 * Shows the trash as either a note that it is empty or a header row over a four-column grid of
 * cells. The constructor makes the lasting parts once and ends with rebuild(), which runs again on
 * each entriesChanged of the trash, replaces all the cells and picks which of the two parts shows.
 * Clicks on a cell leave as signals carrying the entry, and whatever then changes the trash comes
 * back through entriesChanged.
 */
#include "gallery_ui/deleted_shelf.h"

#include "gallery_ui/capture_cells.h"
#include "library/trash.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/ink_label.h"
#include "ui/controls/plate_label.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// A tile 4:3 of its width, its corners rounded as the capture cells' are: the
// file's picture with the days-left badge in its bottom-left corner.
class DeletedTile final : public QWidget {
public:
    // The badge is made after the thumbnail, and both are children of the tile: a later sibling is
    // stacked above an earlier one, so the badge lies over the picture. Neither is in a layout, so
    // resizeEvent() places them.
    DeletedTile(const TrashEntry& entry, int days, AsyncThumbnail::Loader loader, QWidget* parent)
        : QWidget(parent),
          thumbnail_(new AsyncThumbnail(std::move(loader), entry.url, this)),
          badge_(new PlateLabel({.fill = QColor(0, 0, 0, 153),
                                 .ink = adaptive(Qt::white, Qt::white),
                                 .radius = 8,
                                 .padding = QMargins(6, 3, 6, 3)},
                                this)) {
        // Its height follows its width alone: a fixed vertical policy would cap
        // it at the size hint's height, leaving a wide cell's picture letterboxed
        // in the 4:3 space the layout keeps for it.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        thumbnail_->setCornerRadius(10);
        badge_->setObjectName(QStringLiteral("daysLeft"));
        badge_->setFont(sizedFont(badge_, 9.5, QFont::DemiBold));
        QString text = DeletedShelf::daysText(days);
        badge_->setText(text);
        badge_->setProperty("isVideo", entry.isVideo);
        if (entry.isVideo) {
            // For a movie the text becomes HTML, with a play triangle in front, so the translated
            // days text is escaped before it is joined in.
            badge_->setText(QStringLiteral("<span>&#9654;</span>&nbsp;") + text.toHtmlEscaped());
            badge_->setTextFormat(Qt::RichText);
        }
        // Needed after the font and the final text are set, since no layout sizes the badge and
        // resizeEvent() places it by its height.
        badge_->adjustSize();
    }
    bool hasHeightForWidth() const override { return true; }
    // Whole-number division rounds down: a width of 160 gives 120, a width of 150 gives 112.
    int heightForWidth(int width) const override { return width * 3 / 4; }
    QSize sizeHint() const override { return {160, 120}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        thumbnail_->setGeometry(rect());
        // Seven pixels in from the left and bottom edges: in a tile 120 high, a badge 20 high
        // starts at y = 93.
        badge_->move(7, height() - 7 - badge_->height());
    }

private:
    AsyncThumbnail* thumbnail_;
    PlateLabel* badge_;
};

QLabel* dimText(const QString& text, double pixels, double opacity, QWidget* parent) {
    AdaptiveColor ink = Palette::dim();
    // Scales the alpha of both shades in the local copy, so the palette's own colour stays as it
    // is. A shade with alpha 0.5 at opacity 0.7 ends at 0.35.
    for (QColor* shade : {&ink.dark, &ink.light}) shade->setAlphaF(shade->alphaF() * float(opacity));
    auto* label = new InkLabel(text, ink, parent);
    label->setFont(sizedFont(label, pixels));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

QString DeletedShelf::daysText(int days) { return tr("%1d left").arg(days); }

// The empty button takes listing_ as its parent in the initialiser list, so listing_ has to stay
// declared before it in the class. The grid starts without a parent and gets its owner when it is
// added to the listing's column.
DeletedShelf::DeletedShelf(Trash& trash, AsyncThumbnail::Loader loader, QWidget* parent)
    : QWidget(parent),
      trash_(&trash),
      loader_(std::move(loader)),
      emptyState_(new QWidget(this)),
      listing_(new QWidget(this)),
      header_(nullptr),
      emptyButton_(new CapsuleButton(tr("Empty Now"), CapsuleButton::Style::warning, CapsuleButton::Size::text,
                                     listing_)),
      grid_(new QGridLayout) {
    setObjectName(QStringLiteral("deletedShelf"));
    auto* emptyColumn = new QVBoxLayout(emptyState_);
    emptyColumn->setContentsMargins(0, 40, 0, 40);
    emptyColumn->setSpacing(9);
    auto* symbol = new QLabel(emptyState_);
    symbol->setPixmap(CaptureCells::symbol(QStringLiteral("trash"), QSize(26, 26), Palette::dim().in(this),
                                          devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(symbol);
    // The gallery's question before a deletion names the same 30 days in its own text, so the two
    // change together.
    emptyColumn->addWidget(dimText(tr("Nothing deleted in the last %1 days.").arg(30), 11.5, 1.0, emptyState_));
    emptyColumn->addWidget(dimText(tr("Captures you delete are kept here, then removed."), 10.5, 0.7, emptyState_));

    header_ = dimText(QString(), 10.5, 1.0, listing_);
    header_->setObjectName(QStringLiteral("deletedHeader"));
    // Replaces the centring that dimText() sets. The text itself is filled in by rebuild().
    header_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    emptyButton_->setObjectName(QStringLiteral("emptyNow"));
    emptyButton_->setFont(pixelFont(emptyButton_->font(), 11, QFont::Medium));
    connect(emptyButton_, &QAbstractButton::clicked, this, &DeletedShelf::emptyRequested);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(header_);
    headerRow->addStretch(1);
    headerRow->addWidget(emptyButton_);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(14);
    auto* listColumn = new QVBoxLayout(listing_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    listColumn->addLayout(headerRow);
    listColumn->addLayout(grid_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(emptyState_);
    column->addWidget(listing_);
    connect(&trash, &Trash::entriesChanged, this, &DeletedShelf::rebuild);
    // Last, because it writes to the header and the grid and switches both parts, which must all
    // exist by then.
    rebuild();
}

QString DeletedShelf::headerText() const { return header_->text(); }
// Asks for the explicit hidden flag, not isVisible(), which is false for as long as a parent has
// not been shown.
bool DeletedShelf::showsEmptyState() const { return !emptyState_->isHidden(); }

void DeletedShelf::rebuild() {
    // Deleting a cell at once also takes it out of the grid, so old and new cells never share a
    // place. It destroys the buttons too, which is why their clicks must not lead here directly.
    for (QWidget* cell : std::as_const(cells_)) delete cell;
    cells_.clear();
    // The pointer turns null when the trash is destroyed; the old cells are gone by then and
    // nothing else is touched.
    if (!trash_) return;
    const QList<TrashEntry>& entries = trash_->entries();
    emptyState_->setVisible(entries.isEmpty());
    listing_->setVisible(!entries.isEmpty());
    const qsizetype count = entries.size();
    // The plural ending is left out for exactly one entry, and zero takes it. SI units count in
    // thousands, so 1500 bytes read as 1.5 kB.
    header_->setText(QStringLiteral("%1 item%2 · %3")
                         .arg(count)
                         .arg(count == 1 ? QString() : QStringLiteral("s"))
                         .arg(QLocale().formattedDataSize(trash_->totalBytes(), 1, QLocale::DataSizeSIFormat)));
    // Equal stretch on all four columns, even those without a cell, keeps a lone entry at about a
    // quarter of the width.
    for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, 1);
    for (int index = 0; index < count; ++index) {
        QWidget* cell = makeCell(entries.at(index));
        // Fills row by row: index 5 lands in row 1, column 1, counted from zero.
        grid_->addWidget(cell, index / 4, index % 4, Qt::AlignTop);
        cells_.append(cell);
    }
}

QWidget* DeletedShelf::makeCell(const TrashEntry& entry) {
    auto* cell = new QWidget(listing_);
    cell->setObjectName(entry.id);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The loader is passed as a copy, since loader_ is needed again for the next cell and the next
    // rebuild.
    column->addWidget(new DeletedTile(entry, trash_->daysRemaining(entry), loader_, cell));
    auto* putBack = new CapsuleButton(tr("Put Back"), CapsuleButton::Style::accent, CapsuleButton::Size::small, cell);
    putBack->setObjectName(QStringLiteral("putBack"));
    putBack->setFont(sizedFont(putBack, 10.5, QFont::DemiBold));
    auto* destroy = new CapsuleButton(tr("Delete"), CapsuleButton::Style::warning, CapsuleButton::Size::text, cell);
    destroy->setObjectName(QStringLiteral("destroy"));
    destroy->setFont(sizedFont(destroy, 10.5, QFont::Normal));
    // The buttons ask for the entry as it was listed; the trash re-reads itself
    // afterwards, which rebuilds the cells (so they are left by a queued call).
    connect(putBack, &QAbstractButton::clicked, this, [this, entry] {
        // The entry is captured by value, as the cell may be gone when the call runs. With the
        // shelf as context, the call is dropped if the shelf is destroyed first.
        QMetaObject::invokeMethod(this, [this, entry] { Q_EMIT putBackRequested(entry); }, Qt::QueuedConnection);
    });
    connect(destroy, &QAbstractButton::clicked, this, [this, entry] {
        QMetaObject::invokeMethod(this, [this, entry] { Q_EMIT destroyRequested(entry); }, Qt::QueuedConnection);
    });
    // Both titles show whole however narrow the cell: the row sets the
    // cell's least width rather than cutting a title short.
    for (CapsuleButton* button : {putBack, destroy}) button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(putBack);
    actions->addWidget(destroy);
    actions->addStretch(1);
    column->addLayout(actions);
    return cell;
}
