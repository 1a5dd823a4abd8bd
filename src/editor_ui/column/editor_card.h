#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

// A section of the editor's control column: its title in capitals over its
// rows, 9 apart, inset 12 on a recessed rounded card with a hairline edge.
class EditorCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInset = 12;
    static constexpr int kSpacing = 9;
    static constexpr double kRadius = 11;
    static constexpr double kEdgeWidth = 0.6;

    EditorCard(const QString& title, QWidget* parent = nullptr);
    // With `rows` under the title, in order; the card takes them over.
    EditorCard(const QString& title, const std::vector<QWidget*>& rows, QWidget* parent = nullptr);

    // Adds a row under the ones before it; the card takes it over.
    void addRow(QWidget* row);
    QLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QVBoxLayout* rows_;
};
