#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

#include <memory>

class QColorDialog;

// The colour picker through which the user chooses a custom colour: one
// panel for the whole application (the application makes it and hands it to
// whoever picks colours), without an opacity control, that announces every
// colour the user moves to along with the requester of the latest show(), so
// that what follows the colour shows it at once. OK keeps the colour; Cancel,
// Escape or closing the window announce `pickCancelled`, on which the
// requester puts back what it had when it opened the panel. A requester
// listens to both and takes what names it.
class ColourPanel : public QObject {
    Q_OBJECT

public:
    explicit ColourPanel(QObject* parent = nullptr);
    ~ColourPanel() override;

    // Presets the panel to `current`, names `requester` in every later pick
    // and brings the panel to the front.
    void show(const QColor& current, const QObject* requester);

    // The requester of the latest show(); none before the first or once it is gone.
    const QObject* requester() const { return requester_; }
    QColorDialog* panel() const { return panel_.get(); }

Q_SIGNALS:
    // On every colour change of the panel.
    void colourPicked(const QObject* requester, const QColor& colour);
    // The panel was left without OK: the picks since show() do not count.
    void pickCancelled(const QObject* requester);

private:
    QPointer<const QObject> requester_;
    std::unique_ptr<QColorDialog> panel_;
};
