#pragma once

#include <QColor>
#include <QObject>

#include <functional>
#include <memory>

class QColorDialog;

// The colour picker through which the user chooses a custom colour: one
// panel for the whole application (the application makes it and hands it to
// whoever picks colours), without an opacity control, that reports every
// colour the user moves to. The callback stays set after the panel is closed
// until the next show() replaces it.
class ColourPanel : public QObject {
    Q_OBJECT

public:
    explicit ColourPanel(QObject* parent = nullptr);
    ~ColourPanel() override;

    // Presets the panel to `current`, routes each picked colour to `onPick`
    // (dropping the previous callback) and brings the panel to the front.
    void show(const QColor& current, std::function<void(const QColor&)> onPick);

    // Called on every colour change of the panel.
    void picked(const QColor& color);

    bool hasCallback() const { return static_cast<bool>(onPick_); }
    QColorDialog* panel() const { return panel_.get(); }

private:
    std::function<void(const QColor&)> onPick_;
    std::unique_ptr<QColorDialog> panel_;
};
