#pragma once

#include <QWidget>

class QAbstractButton;

// The dark pill at the top of the picture announcing that a phone has just
// become available as a camera, with a button to use it.
class IPhoneArrivedPill : public QWidget {
    Q_OBJECT

public:
    explicit IPhoneArrivedPill(QWidget* parent = nullptr);

    void setName(const QString& name);
    QString name() const { return name_; }
    QString title() const;
    QString subtitle() const;
    QAbstractButton* useButton() const { return useButton_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // "Use it" was clicked.
    void useRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont titleFont() const;
    QFont subtitleFont() const;
    double textWidth() const;

    QString name_;
    QAbstractButton* useButton_;
};
