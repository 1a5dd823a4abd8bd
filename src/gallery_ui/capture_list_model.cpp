#include "gallery_ui/capture_list_model.h"

#include <QFileInfo>
#include <QSet>

QVariant CaptureListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= items_.size()) return {};
    const GalleryItem& item = items_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return QFileInfo(item.url).fileName();
    case ItemRole: return QVariant::fromValue(item);
    default: return {};
    }
}

void CaptureListModel::setItems(const QList<GalleryItem>& items) {
    QSet<QString> wanted;
    wanted.reserve(items.size());
    for (const GalleryItem& item : items) wanted.insert(item.url);

    // Rows whose file is no longer listed go, in runs from the bottom up.
    for (int row = int(items_.size()) - 1; row >= 0;) {
        if (wanted.contains(items_.at(row).url)) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !wanted.contains(items_.at(first - 1).url)) --first;
        beginRemoveRows({}, first, row);
        items_.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // Then walk the new order: a row in place is updated, a row found further
    // down has moved (taken out and put back here), anything else is new.
    for (int row = 0; row < items.size(); ++row) {
        const GalleryItem& item = items.at(row);
        if (row < items_.size() && items_.at(row).url == item.url) {
            if (!(items_.at(row) == item)) {
                items_[row] = item;
                Q_EMIT dataChanged(index(row), index(row));
            }
            continue;
        }
        int found = -1;
        for (int later = row + 1; later < items_.size(); ++later)
            if (items_.at(later).url == item.url) {
                found = later;
                break;
            }
        if (found >= 0) {
            beginRemoveRows({}, found, found);
            items_.remove(found);
            endRemoveRows();
        }
        // Consecutive new files go in as one run.
        int last = row;
        if (found < 0) {
            QSet<QString> present;
            for (int at = row; at < items_.size(); ++at) present.insert(items_.at(at).url);
            while (last + 1 < items.size() && !present.contains(items.at(last + 1).url)) ++last;
        }
        beginInsertRows({}, row, last);
        for (int at = row; at <= last; ++at) items_.insert(at, items.at(at));
        endInsertRows();
        row = last;
    }
    // Anything left beyond the new list's end is gone already; the lists agree.
    reindex();
}

void CaptureListModel::reindex() {
    rows_.clear();
    rows_.reserve(items_.size());
    for (int row = 0; row < items_.size(); ++row) rows_.insert(items_.at(row).url, row);
}
