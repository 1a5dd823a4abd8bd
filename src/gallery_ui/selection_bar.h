#pragma once

#include "ui/controls/capsule_button.h"
#include "ui/controls/ink_label.h"

#include <QPushButton>
#include <QWidget>

class QLabel;
class QProgressBar;

// The bar the gallery's strip shows while selecting: how many captures are
// selected, and Select all, Delete, Share… and Export… for them; while an
// export runs, its progress in place of the buttons.
class SelectionBar final : public QWidget {
    Q_OBJECT

public:
    explicit SelectionBar(QWidget* parent = nullptr);

    // `selected` counts the selection's identities (files no longer listed
    // included); `listed` the captures the gallery lists.
    void setCounts(qsizetype selected, qsizetype listed);
    // While `running`, the progress (0 … 1) and "completed/total" replace the buttons.
    void setExport(bool running, double progress, int completed, int total);

    QLabel* countLabel() const { return count_; }
    QAbstractButton* selectAllButton() const { return selectAll_; }
    QAbstractButton* deleteButton() const { return delete_; }
    QAbstractButton* shareButton() const { return share_; }
    QAbstractButton* exportButton() const { return export_; }
    QProgressBar* exportProgress() const { return progress_; }
    QLabel* exportCount() const { return progressText_; }

Q_SIGNALS:
    void selectAllRequested();
    void deleteRequested();
    void shareRequested();
    void exportRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InkLabel* count_;
    CapsuleButton* selectAll_;
    CapsuleButton* delete_;
    QPushButton* share_;
    CapsuleButton* export_;
    QProgressBar* progress_;
    QLabel* progressText_;
};
