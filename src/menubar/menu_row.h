#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QHBoxLayout;
class QLabel;

// A row of the tray panel: a symbol and a title, washed in the accent while
// the pointer is over it and dimmed while pressed. The last-capture row puts
// its own content in `content()` instead.
class MenuRow : public QAbstractButton {
    Q_OBJECT

public:
    // A row with content of its own, laid out by the caller in content().
    explicit MenuRow(QWidget* parent = nullptr);
    // A row of a symbol and a title.
    MenuRow(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    // Changes symbol, title and tint (none: the panel's text colour).
    void setRow(const QString& symbol, const QString& title, const std::optional<QColor>& tint = std::nullopt);
    QString symbol() const { return symbol_; }
    QString title() const;

    QHBoxLayout* content() const { return layout_; }
    bool isHovering() const { return hovering_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook();

    QHBoxLayout* layout_;
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QString symbol_;
    std::optional<QColor> tint_;
    bool hovering_ = false;
};
