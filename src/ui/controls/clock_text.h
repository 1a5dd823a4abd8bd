#pragma once

#include <QString>

// A time as minutes and seconds ("%01d:%02d"), rounded to the nearest second,
// halves away from zero; minutes have no upper limit. A time that is not a
// finite number, or is below 0, reads "0:00". The one way a clip's times are
// written: its player's clock and the trim's labels read alike.
QString clockText(double seconds);
