#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class ChoiceCapsule;
class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;
class ValueText;

// One row of a settings card: the title (and an optional subtitle) on the
// leading side, its control on the trailing side. A row holds no copy of its
// value: it reads it through its binding when it is made and whenever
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
    // A text read again at every refresh.
    using Text = std::function<QString()>;

    static constexpr int kHorizontalPadding = 14;
    static constexpr int kVerticalPadding = 10;
    // Switch, value, action and not-available rows stand a little taller.
    static constexpr int kTallPadding = 11;
    // A value wraps into right-aligned lines no wider than this.
    static constexpr int kValueWidth = 200;

    // A switch tinted with the accent.
    static SettingsRow* toggle(const QString& title, const QString& subtitle, Binding<bool> binding,
                               QWidget* parent = nullptr);
    // The items' values as chips on a capsule, each showing its label in
    // capitals; the chip whose value the binding holds is lit (none when no
    // item holds it). A click sets the chip's value, the lit one's too.
    template <typename T>
    static SettingsRow* segmentedChoice(const QString& title, Binding<T> binding,
                                        const std::vector<std::pair<T, QString>>& items, QWidget* parent = nullptr);
    // The same for whole numbers, each chip labelled by `label`.
    static SettingsRow* segmentedInt(const QString& title, Binding<qint64> binding, const std::vector<qint64>& options,
                                     const std::function<QString(qint64)>& label, QWidget* parent = nullptr);
    // The title and the formatted value over a slider from `minimum` to
    // `maximum` in steps of `step`; it writes as it moves and the value
    // follows it live.
    static SettingsRow* slider(const QString& title, Binding<double> binding, double minimum, double maximum,
                               double step, const std::function<QString(double)>& format, QWidget* parent = nullptr);
    // A pop-up menu of the labels, showing the one whose value the binding holds.
    template <typename T>
    static SettingsRow* menu(const QString& title, const QString& subtitle, Binding<T> binding,
                             const std::vector<std::pair<T, QString>>& items, QWidget* parent = nullptr);
    // A read-only value in the accent, right-aligned, wrapping.
    static SettingsRow* info(const QString& title, Text value, QWidget* parent = nullptr);
    // The title in the accent and an out-arrow; a click anywhere on the row
    // runs `action` once.
    static SettingsRow* button(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    // The same with a title read again at every refresh.
    static SettingsRow* button(Text title, std::function<void()> action, QWidget* parent = nullptr);
    // A dimmed title over its reason and a not-available glyph; no control.
    static SettingsRow* unavailable(const QString& title, Text reason, QWidget* parent = nullptr);
    // The half-point line between two rows, inset on the leading side only.
    static QWidget* divider(QWidget* parent = nullptr);
    // A card's content: the rows one under another with no room between
    // them (dividers are placed as rows).
    static QWidget* column(const QList<QWidget*>& rows, QWidget* parent = nullptr);

    // The label stack of every row: the title at 12 points in chrome over an
    // optional subtitle at 10 points, dimmed, 2 points apart; both wrap.
    static QWidget* titleBlock(const QString& title, const QString& subtitle, QWidget* parent);

    // The row of `rows` with the title; null when none has it.
    static SettingsRow* named(const QList<SettingsRow*>& rows, const QString& title);

    // Reads the bound value again and shows it.
    void refresh();

    QString title() const { return title_; }
    // The row's control, where it has one of that kind; null otherwise.
    QAbstractButton* switchButton() const { return switch_; }
    ChoiceCapsule* choices() const { return choices_; }
    // The chips of a chip row, in the options' order; empty otherwise.
    QList<QAbstractButton*> chips() const;
    QSlider* sliderControl() const { return slider_; }
    QComboBox* menuBox() const { return menu_; }
    QAbstractButton* rowButton() const { return button_; }
    // The shown value of a slider, value or not-available row.
    QString valueText() const;

private:
    SettingsRow(const QString& title, const QString& subtitle, int verticalPadding, QWidget* parent);
    // A menu over the index of the chosen item.
    static SettingsRow* indexMenu(const QString& title, const QString& subtitle, Binding<int> binding,
                                  const QStringList& labels, QWidget* parent);

    QString title_;
    std::function<void()> refresh_;
    QAbstractButton* switch_ = nullptr;
    ChoiceCapsule* choices_ = nullptr;
    QSlider* slider_ = nullptr;
    QComboBox* menu_ = nullptr;
    QAbstractButton* button_ = nullptr;
    QLabel* value_ = nullptr;
    ValueText* wrappedValue_ = nullptr;
};

template <typename T>
SettingsRow* SettingsRow::segmentedChoice(const QString& title, Binding<T> binding,
                                          const std::vector<std::pair<T, QString>>& items, QWidget* parent) {
    std::vector<qint64> indices;
    for (std::size_t index = 0; index < items.size(); ++index) indices.push_back(static_cast<qint64>(index));
    Binding<qint64> byIndex{
        [items, get = std::move(binding.get)] {
            const T value = get();
            for (std::size_t index = 0; index < items.size(); ++index)
                if (items[index].first == value) return static_cast<qint64>(index);
            return qint64{-1};
        },
        [items, set = std::move(binding.set)](const qint64& index) {
            set(items.at(static_cast<std::size_t>(index)).first);
        },
    };
    return segmentedInt(
        title, std::move(byIndex), indices,
        [items](qint64 index) { return items.at(static_cast<std::size_t>(index)).second.toUpper(); }, parent);
}

template <typename T>
SettingsRow* SettingsRow::menu(const QString& title, const QString& subtitle, Binding<T> binding,
                               const std::vector<std::pair<T, QString>>& items, QWidget* parent) {
    QStringList labels;
    for (const auto& item : items) labels << item.second;
    Binding<int> byIndex{
        [items, get = std::move(binding.get)] {
            const T value = get();
            for (std::size_t index = 0; index < items.size(); ++index)
                if (items[index].first == value) return static_cast<int>(index);
            return -1;
        },
        [items, set = std::move(binding.set)](const int& index) { set(items.at(static_cast<std::size_t>(index)).first); },
    };
    return indexMenu(title, subtitle, std::move(byIndex), labels, parent);
}
