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

int CaptureListModel::rowOf(const QString& id) const {
    if (!indexed_) {
        if (walked_ < items_.size()) {
            for (qsizetype row = 0; row < items_.size(); ++row)
                if (items_.at(row).url == id) {
                    walked_ += row + 1;
                    return int(row);
                }
            walked_ += items_.size();
            return -1;
        }
        QHash<QString, int> rows;
        rows.reserve(items_.size());
        for (qsizetype row = 0; row < items_.size(); ++row) rows.insert(items_.at(row).url, int(row));
        rows_.swap(rows);
        indexed_ = true;
    }
    return rows_.value(id, -1);
}

void CaptureListModel::forgetRows() {
    indexed_ = false;
    walked_ = 0;
}

void CaptureListModel::setItems(const QList<GalleryItem>& items) {
    if (items_.isSharedWith(items)) return;
    // The rows at either end that keep their file: a refresh mostly changes
    // a few files at the top (new captures) or nothing at all.
    const qsizetype shorter = std::min(items_.size(), items.size());
    qsizetype head = 0;
    while (head < shorter && items_.at(head).url == items.at(head).url) ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && items_.at(items_.size() - 1 - tail).url == items.at(items.size() - 1 - tail).url)
        ++tail;
    // Rows kept in place whose file changed (size, date), in the new list's rows.
    QList<int> changed;
    for (qsizetype row = 0; row < head; ++row)
        if (!(items_.at(row) == items.at(row))) changed.append(int(row));
    for (qsizetype back = tail; back > 0; --back) {
        const qsizetype row = items.size() - back;
        if (!(items_.at(items_.size() - back) == items.at(row))) changed.append(int(row));
    }

    takeMiddle(items, head, tail);
    // The rows agree now; the caller's list replaces ours whole, so the
    // changed rows read their new values when told.
    items_ = items;
    for (qsizetype at = 0; at < changed.size();) {
        qsizetype end = at;
        while (end + 1 < changed.size() && changed.at(end + 1) == changed.at(end) + 1) ++end;
        Q_EMIT dataChanged(index(changed.at(at)), index(changed.at(end)));
        at = end + 1;
    }
}

// Brings the rows between the kept ends in line with the new list, by
// removes and inserts only.
void CaptureListModel::takeMiddle(const QList<GalleryItem>& items, qsizetype head, qsizetype tail) {
    const qsizetype oldEnd = items_.size() - tail;
    const qsizetype newEnd = items.size() - tail;
    if (oldEnd == head && newEnd == head) return;
    forgetRows();
    // Only new rows, or only rows gone: one insert or one remove.
    if (oldEnd == head) {
        beginInsertRows({}, int(head), int(newEnd - 1));
        items_ = items;
        endInsertRows();
        return;
    }
    if (newEnd == head) {
        beginRemoveRows({}, int(head), int(oldEnd - 1));
        items_ = items;
        endRemoveRows();
        return;
    }

    QSet<QString> wanted;
    wanted.reserve(newEnd - head);
    for (qsizetype row = head; row < newEnd; ++row) wanted.insert(items.at(row).url);

    // Rows whose file is no longer listed go, in runs from the bottom up.
    for (qsizetype row = oldEnd - 1; row >= head;) {
        if (wanted.contains(items_.at(row).url)) {
            --row;
            continue;
        }
        qsizetype first = row;
        while (first > head && !wanted.contains(items_.at(first - 1).url)) --first;
        beginRemoveRows({}, int(first), int(row));
        items_.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // Then walk the new order: a row in place stays, a row found further
    // down has moved (taken out and put back here), anything else is new.
    qsizetype end = items_.size() - tail;  // our middle's end as it changes
    for (qsizetype row = head; row < newEnd; ++row) {
        const GalleryItem& item = items.at(row);
        if (row < end && items_.at(row).url == item.url) continue;
        qsizetype found = -1;
        for (qsizetype later = row + 1; later < end; ++later)
            if (items_.at(later).url == item.url) {
                found = later;
                break;
            }
        if (found >= 0) {
            beginRemoveRows({}, int(found), int(found));
            items_.remove(found);
            endRemoveRows();
            --end;
        }
        // Consecutive new files go in as one run.
        qsizetype last = row;
        if (found < 0) {
            QSet<QString> present;
            for (qsizetype at = row; at < end; ++at) present.insert(items_.at(at).url);
            while (last + 1 < newEnd && !present.contains(items.at(last + 1).url)) ++last;
        }
        beginInsertRows({}, int(row), int(last));
        for (qsizetype at = row; at <= last; ++at) items_.insert(at, items.at(at));
        endInsertRows();
        end += last - row + 1;
        row = last;
    }
}
