#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppCommands;
class AppPreferences;
class ColourPanel;
class QLabel;
class SwatchButton;

// One of the Look tab's colour rows: a heading in capitals, the choice chips
// then the custom chip, and a line saying what the stored choice means. The
// row keeps no copy of the choice: it reads it through its Options when made
// and at every refresh(), which the owner calls when the model announces a
// change. Chips are told apart by their place: the choice chips' indices,
// then customChipIndex() for the custom chip. The custom chip opens the application's colour panel on the custom
// colour; the row takes the picks that name it as they come, and puts back
// the choice and the colour it had when the panel opened if the panel is
// cancelled (Cancel, Escape, closed): a stored choice that named none comes
// back as the chip of what was drawn for it.
class ColourChoiceRow : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        QString label;
        // The chip's colour, drawn in `chip`'s appearance.
        std::function<QColor(const QWidget& chip)> colour;
    };
    struct Options {
        QString heading;
        std::vector<Choice> choices;
        // The chip of the stored choice; -1 when the stored text names none.
        std::function<int()> chosen;
        // The custom chip's colour.
        std::function<QColor()> customColour;
        // The line under the chips for the chip of the stored choice (-1: none).
        std::function<QString(int chosen)> description;
        // A choice chip pressed: its index, also when it is chosen already.
        std::function<void(int index)> choose;
        // A colour picked in the panel for this row.
        std::function<void(const QColor& colour)> pick;
        // The chip of what is drawn: the stored choice's, or the default's
        // while the stored text names none (a text no chip can write back).
        std::function<int()> drawn;
    };

    ColourChoiceRow(Options options, ColourPanel& colours, QWidget* parent = nullptr);

    // The accent: the desktop's, the brand yellow or a custom colour. The
    // accent itself follows through the palette.
    static ColourChoiceRow* accent(AppPreferences& preferences, ColourPanel& colours, QWidget* parent = nullptr);
    // The tray runner's tint: like the tray, the accent or a custom colour;
    // every change tells the tray item to redraw.
    static ColourChoiceRow* runnerTint(AppPreferences& preferences, ColourPanel& colours, AppCommands& commands,
                                       QWidget* parent = nullptr);

    // The choice chips in order, then the custom chip.
    QList<SwatchButton*> chips() const { return chips_; }
    SwatchButton* customChip() const { return chips_.last(); }
    QLabel* description() const { return description_; }
    int customChipIndex() const { return static_cast<int>(options_.choices.size()); }

    void refresh();

private:
    // What the row drew when it opened the panel, while picks of that
    // opening have changed it.
    struct Before {
        int drawn;
        QColor custom;
    };
    void restore();

    Options options_;
    ColourPanel& colours_;
    std::optional<Before> before_;
    bool picked_ = false;
    QList<SwatchButton*> chips_;
    QLabel* description_;
};
