#pragma once

#include <QAbstractButton>

// The kit's text button: a title, optionally after a symbol, on a filled
// capsule (or a chip with rounded corners). A style says what it is filled
// with and in which ink it is written; a size gives its type, room and shape.
// Pressed it shows at 0.7 of its opacity, disabled at 0.5.
class CapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style {
        accent,       // black on the accent: the action a place leads with
        raised,       // chrome on the raised surface: the action beside it
        recessed,     // accent on the recessed fill
        recessedChrome,  // chrome on the recessed fill: a quiet control on a bar (its close button)
        recessedDim,     // dim on the recessed fill: a quiet tool beside a field (its reset)
        raisedAccent,    // accent on the raised surface: a tool that acts at once (a quarter turn)
        tinted,       // accent on a faint wash of the accent
        destructive,  // the recording red on a faint wash of itself
        link,         // accent text alone
        plain,        // chrome text alone: a quiet action beside a leading one
        warning,      // the recording red alone: a destructive action in a line of text
        // One of a set of choices: raised, or accent (and at least semibold)
        // while checked. Its owner lights it: a click does not check it.
        choice,
        // One of the choices on a ChoiceCapsule: no fill of its own (the
        // capsule draws the lit one's), black while checked, else chrome.
        segment,
        // One of the choices on a ChoiceCapsule that sits on glass: no fill
        // of its own (the capsule raises the lit one), the accent's readable
        // shade while checked, else dim.
        glassSegment,
        // The accent's readable shade on the scene's backing (SceneBacking):
        // a menu over the live picture, read over a dark or a bright scene.
        glass,
        // White on a dark veil, in either appearance: a control over a picture or a movie.
        overPicture,
    };

    enum class Size {
        text,      // 11 px, no room around it, in whole pixels as a label is: a link in a line of text
        pill,      // 11 px bold, 8 x 5, at least 34 wide: one of a row of few choices
        small,     // 11 px, 11 x 5: an action inside a notice or a card
        field,     // 12 px, 10 x 5: beside a value in a row of settings
        medium,    // 11.5 px, 12 x 6: a sheet's secondary action
        large,     // 12.5 px, 18 x 7: a sheet's leading action
        sheet,     // 12.5 px, 16 x 8: one of a row of a sheet's actions that reads as a set
        header,    // 12 px, 13 x 6: the leading action in a window's header
        prominent, // 12 px, 16 x 9, with a symbol: the one action of an empty place
        footer,    // 12 px, 7 x 7, with a symbol: an action at the foot of a menu
        bar,       // the widget's own type, medium, 10 x 6, corners of 12: an action in a bar
        barSlim,   // the same, 10 x 5
        chip,      // 11.5 px, 8 x 8, corners of 7: a choice in a grid of choices
        // 11 px, 10 x 7, corners of 7, the title leading and a check mark
        // trailing while checked: a choice in a list of named choices.
        checkChip,
        segment,   // 10 px semibold, 8 x 5: a choice on a settings row's capsule
        icon,      // a symbol alone, 6 x 6, corners of 8: a tool its owner sizes, in a bar or a card
        disc,      // a symbol alone, centred on whole pixels on a round fill its owner sizes
        symbol,    // a symbol of 11 alone, 6.5 x 4.5: a choice on a capsule of symbols
        caption,   // 9 px black, 8 x 4, a symbol of 10 four before the title: a chip of a capsule of few choices
        tab,       // 12 px semibold, 12 x 7, a symbol of 13 five before the title: a tab on a capsule tab bar
        // 12 px semibold, 14 x 8 (12 x 8 for a symbol alone), a symbol of 15
        // five before the title: a tab of the window's top bar.
        topTab,
        // 12 px bold, 9 x 5, a symbol of 9 three after the title: a menu's
        // button showing the choice in force.
        menu,
        wide,      // 14 px semibold, 20 x 13: the one action across the foot of a card
    };

    CapsuleButton(const QString& text, Style style, Size size, QWidget* parent = nullptr);

    Style buttonStyle() const { return style_; }
    void setButtonStyle(Style style);
    Size buttonSize() const { return size_; }
    // A symbol before the title (after it when trailing), in the title's
    // ink; empty for none. `box` is its square in pixels; 0 keeps the size's.
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& name, int box = 0);
    void setSymbolTrailing(bool trailing);

    // The ink and the fill the style gives now (the fill may be transparent).
    QColor ink() const;
    QColor fill() const;
    // The title's font: the button's, at least semibold while a choice is checked.
    QFont labelFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    void paintFill(QPainter& painter, const QColor& fill);
    int symbolBox() const;

    Style style_;
    Size size_;
    QString symbol_;
    int symbolBox_ = 0;
    bool symbolTrailing_ = false;
};
