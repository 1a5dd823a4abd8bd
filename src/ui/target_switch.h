#pragma once

#include <QPropertyAnimation>
#include <QStringList>
#include <QWidget>

// The two-segment capsule switch between the whole screen and one window.
// The highlight slides to the chosen segment.
class TargetSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double thumb READ thumb WRITE setThumb)

public:
    explicit TargetSwitch(const QStringList& titles, QWidget* parent = nullptr);
    // The highlighted segment; -1 for none.
    int selected() const { return selected_; }
    void setSelected(int segment, bool animated);
    double thumb() const { return thumb_; }
    void setThumb(double thumb);
    QSize sizeHint() const override;
    QRect segmentRect(int segment) const;

Q_SIGNALS:
    void segmentClicked(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList titles_;
    int selected_ = -1;
    double thumb_ = 0;
    QPropertyAnimation slide_;
};
