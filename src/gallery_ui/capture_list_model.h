#pragma once

#include "core/gallery_item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

// The gallery's captures as rows, newest first. A new list is taken in by
// identity (the file path): rows of files that went are removed, rows of new
// files inserted and rows whose file changed updated in place, never a reset,
// so what the views keep per row (scroll position, marks) survives a refresh.
// Once the rows agree the model shares the caller's list, so holding ten
// thousand captures costs no copy.
class CaptureListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    explicit CaptureListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(items_.size()); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<GalleryItem>& items() const { return items_; }
    const GalleryItem& item(int row) const { return items_.at(row); }
    // The row of the file, or -1.
    int rowOf(const QString& id) const;

    void setItems(const QList<GalleryItem>& items);

private:
    void takeMiddle(const QList<GalleryItem>& items, qsizetype head, qsizetype tail);
    void forgetRows();

    QList<GalleryItem> items_;
    // Row by file, built on the first lookups that would cost more than
    // building it; until then a lookup walks the rows from the top, where
    // the views mostly look (the newest captures).
    mutable QHash<QString, int> rows_;
    mutable bool indexed_ = false;
    mutable qsizetype walked_ = 0;  // rows walked by lookups since the rows last moved
};
