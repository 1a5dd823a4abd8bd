#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The bar the gallery's strip shows while selecting: how many captures are
// selected, and Select all, Delete and Share… for them.
class SelectionBar final : public QWidget {
    Q_OBJECT

public:
    explicit SelectionBar(QWidget* parent = nullptr);

    // `selected` counts the selection's identities (files no longer listed
    // included); `listed` the captures the gallery lists.
    void setCounts(qsizetype selected, qsizetype listed);

    QLabel* countLabel() const { return count_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* shareButton() const { return share_; }

Q_SIGNALS:
    void selectAllRequested();
    void deleteRequested();
    void shareRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* count_;
    QPushButton* selectAll_;
    QPushButton* delete_;
    QPushButton* share_;
};
