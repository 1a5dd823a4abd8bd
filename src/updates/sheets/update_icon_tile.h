#pragma once

#include <QWidget>

// The updates' mark: the camera iris in the accent's ink on a faint rounded square
// of it, drawn at the size of the sheet it heads.
class UpdateIconTile : public QWidget {
    Q_OBJECT

public:
    struct Measures {
        int side;
        double corner;
        int symbol;
    };
    static constexpr Measures kOffer{60, 14, 30};
    static constexpr Measures kProgress{56, 13, 27};

    explicit UpdateIconTile(Measures measures, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Measures measures_;
};
