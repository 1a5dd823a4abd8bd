#pragma once

#include "library/trash_entry.h"
#include "ui/controls/async_thumbnail.h"

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
class CapsuleButton;
class Trash;

// The Recently Deleted shelf: the files in the trash with the days each has
// left, each with Put Back and Delete, and Empty Now for all of them (which
// the gallery confirms first). A plain note when the trash is empty. It only
// reads the trash; what its buttons ask for, the gallery does.
class DeletedShelf final : public QWidget {
    Q_OBJECT

public:
    DeletedShelf(Trash& trash, AsyncThumbnail::Loader loader, QWidget* parent = nullptr);

    // "1 item · 2 kB", "2 items · …"
    QString headerText() const;
    bool showsEmptyState() const;
    // The cells, in the trash's order.
    QList<QWidget*> cells() const { return cells_; }
    CapsuleButton* emptyButton() const { return emptyButton_; }

    // "<n>d left"
    static QString daysText(int days);

Q_SIGNALS:
    void emptyRequested();
    // After the click has been handled, since doing it rebuilds the cells.
    void putBackRequested(const TrashEntry& entry);
    void destroyRequested(const TrashEntry& entry);

private:
    void rebuild();
    QWidget* makeCell(const TrashEntry& entry);

    QPointer<Trash> trash_;
    AsyncThumbnail::Loader loader_;
    QWidget* emptyState_;
    QWidget* listing_;
    QLabel* header_;
    CapsuleButton* emptyButton_;
    QGridLayout* grid_;
    QList<QWidget*> cells_;
};
