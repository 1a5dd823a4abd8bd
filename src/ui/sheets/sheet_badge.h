#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

// The badge at the head of a sheet: a symbol in accent ink on a faint disc
// of the accent, `side` points across, the symbol `glyph` points, drawn at
// the widget's pixel ratio.
QPixmap sheetBadge(const QWidget* widget, const QString& symbol, int side = 34, int glyph = 15);
