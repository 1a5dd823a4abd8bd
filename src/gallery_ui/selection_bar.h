#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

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
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* shareButton() const { return share_; }
    QPushButton* exportButton() const { return export_; }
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
    QLabel* count_;
    QPushButton* selectAll_;
    QPushButton* delete_;
    QPushButton* share_;
    QPushButton* export_;
    QProgressBar* progress_;
    QLabel* progressText_;
};
