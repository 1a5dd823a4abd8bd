#pragma once

#include "ui/painting/backdrop.h"

#include <QList>
#include <QWidget>

class AppPreferences;
class SwatchButton;

// The Look tab's backdrop chooser: the heading "BACKDROP" over one tile per
// backdrop, Plain to Wallpaper on one line at the leading edge, each named
// under it and in its tooltip. A press stores the backdrop (again for the lit
// tile); the stored backdrop's tile is lit. The lit outline moves over
// 0.3 s; the window's backdrop cross-fades on its own time.
class BackdropRow : public QWidget {
    Q_OBJECT

public:
    explicit BackdropRow(AppPreferences& preferences, QWidget* parent = nullptr);

    // The tiles in the order of kAllBackdrops.
    QList<SwatchButton*> tiles() const { return tiles_; }
    // A backdrop's name as the tile shows it.
    static QString name(Backdrop backdrop);

private:
    void refresh(bool animated);

    AppPreferences& preferences_;
    QList<SwatchButton*> tiles_;
};
