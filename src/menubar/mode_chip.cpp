/*
 * Paints a mode button entirely by hand: a rounded plate with the mode's symbol centred on it. The
 * mode is fixed at construction and also supplies the tooltip and accessible name. Clicking does
 * not change the selection here; the owner calls setSelected, which only swaps the colours and
 * requests a repaint.
 */
#include "menubar/mode_chip.h"

#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr QSize kSize{30, 24};
constexpr int kSymbolSize = 13;

}  // namespace

ModeChip::ModeChip(CaptureMode mode, QWidget* parent) : QAbstractButton(parent), mode_(mode) {
    setFixedSize(kSize);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(toolTipText(mode));
    setAccessibleName(label(mode));
}

QString ModeChip::symbol(CaptureMode mode) {
    // With no default label, compilers can warn about a mode left out here; the return after the
    // switch covers values outside the enum.
    switch (mode) {
    case CaptureMode::timeLapse: return QStringLiteral("clock.arrow.2.circlepath");
    case CaptureMode::sloMo: return QStringLiteral("gauge.with.dots.needle.33percent");
    case CaptureMode::photo: return QStringLiteral("camera.fill");
    case CaptureMode::portrait: return QStringLiteral("person.crop.square");
    case CaptureMode::video: return QStringLiteral("video.fill");
    case CaptureMode::cinematic: return QStringLiteral("film.fill");
    }
    return QStringLiteral("camera.fill");
}

QString ModeChip::toolTipText(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::timeLapse: return tr("Time Lapse — long events, played back fast");
    case CaptureMode::sloMo: return tr("Slo-Mo — fast motion, played back slow");
    case CaptureMode::photo: return tr("Photo — a single still");
    case CaptureMode::portrait: return tr("Portrait — a still with the background blurred");
    case CaptureMode::video: return tr("Video — record with sound");
    case CaptureMode::cinematic: return tr("Cinematic — video with the background blurred");
    }
    return {};
}

void ModeChip::setSelected(bool selected) {
    // Setting the same state again costs no repaint, so callers may do it freely.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize ModeChip::sizeHint() const { return kSize; }

void ModeChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(plate, selected_ ? Palette::accent() : Palette::surface().in(this));
    // The ink is black on the accent plate whatever the palette; unselected chips follow the
    // palette.
    const QColor ink = selected_ ? QColor(Qt::black) : Palette::dim().in(this);
    const QPixmap glyph =
        SymbolIcons::tinted(symbol(mode_), QSize(kSymbolSize, kSymbolSize), ink, devicePixelRatioF());
    // Dividing by 2.0 keeps the half pixels: a 13 px glyph in a 30 by 24 chip lands at 8.5, 5.5.
    const QPointF at((width() - kSymbolSize) / 2.0, (height() - kSymbolSize) / 2.0);
    painter.drawPixmap(at, glyph);
}
