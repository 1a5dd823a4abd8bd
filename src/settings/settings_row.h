#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

// One row of a settings panel: the title (and an optional subtitle) on the
// leading side, its control on the trailing side, 14 × 10 points of room.
// A row reads its value through its binding when it is made and whenever
// refresh() is called (its owner calls it when the model announces a
// change), and writes through it the moment the control is used.
class SettingsRow : public QWidget {
    Q_OBJECT

public:
    template <typename T>
    struct Binding {
        std::function<T()> get;
        std::function<void(const T&)> set;
    };

    static constexpr int kHorizontalPadding = 14;
    static constexpr int kVerticalPadding = 10;

    // A switch tinted with the accent.
    static SettingsRow* toggle(const QString& title, const QString& subtitle, Binding<bool> binding,
                               QWidget* parent = nullptr);
    // The options as chips in a capsule, each showing its option in
    // capitals; the chip equal to the bound text is lit (none when no option
    // equals it).
    static SettingsRow* segmented(const QString& title, Binding<QString> binding, const QStringList& options,
                                  QWidget* parent = nullptr);
    // The same for whole numbers, each chip labelled by `label`.
    static SettingsRow* segmentedInt(const QString& title, Binding<qint64> binding, const std::vector<qint64>& options,
                                     const std::function<QString(qint64)>& label, QWidget* parent = nullptr);

    // The row title style: the title at 12 points in chrome over an optional
    // subtitle at 10 points, dimmed, 2 points apart.
    static QWidget* titleBlock(const QString& title, const QString& subtitle, QWidget* parent);

    // Reads the bound value again and shows it.
    void refresh();

    QString title() const { return title_; }
    // The switch of a toggle row; null otherwise.
    QAbstractButton* switchButton() const { return switch_; }
    // The chips of a segmented row, in the options' order; empty otherwise.
    QList<QAbstractButton*> chips() const { return chips_; }

private:
    SettingsRow(const QString& title, const QString& subtitle, QWidget* parent);

    QString title_;
    std::function<void()> refresh_;
    QAbstractButton* switch_ = nullptr;
    QList<QAbstractButton*> chips_;
};
