#pragma once

#include "screen/shot_finding.h"

#include <QWidget>

#include <functional>

class AnimatedValue;
class QLabel;
class CapsuleButton;

// The dark capsule on the newest preview card offering what the screenshot's
// text held: "Add" for a date, "Copy" and "Open" for a link. Only http and
// https links open; the chip shows the link's host and the whole link as its
// tooltip.
class InsightChip : public QWidget {
    Q_OBJECT

public:
    explicit InsightChip(const ShotFinding& finding, QWidget* parent = nullptr);

    const ShotFinding& finding() const { return finding_; }
    // The text as shown: a host too long for the chip loses its start.
    QString text() const;
    // The chip's buttons by title ("Add", "Copy", "Open").
    CapsuleButton* button(const QString& title) const;

    // Where the chip sits when fully shown; it comes and goes with a fade and
    // a 6-point rise at its hidden end.
    void setBase(QPoint base);
    void appear();
    // Fades out, then deletes itself.
    void vanish();

    // Whether "Open" may hand the link to the desktop: http and https only.
    static bool opens(const QUrl& url);
    // The chip's text for a link: its host, else "Link".
    static QString linkText(const QUrl& url);

Q_SIGNALS:
    // "Add" was pressed on a date.
    void addRequested(const ShotFinding& finding);
    // "Copy" was pressed on a link; "Open" on a link that opens.
    void copyRequested(const QUrl& url);
    void openRequested(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CapsuleButton* addButton(const QString& title, std::function<void()> action);

    void applyPresence();

    ShotFinding finding_;
    AnimatedValue* presence_ = nullptr;
    QPoint base_;
    bool vanishing_ = false;
    QLabel* text_ = nullptr;
};
