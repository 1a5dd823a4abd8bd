/*
 * Fills in the look of an update badge, its texts, tick, colours and motion, for the news that the
 * running version is current; the base class gets it ready-made.
 */
#include "updates/sheets/up_to_date_badge.h"

#include "ui/painting/palette.h"

namespace {

QPainterPath checkMark() {
    // An open path of two strokes, down to the right and then up, as y grows downwards.
    QPainterPath mark(QPointF(7, 12.5));
    mark.lineTo(10.5, 16);
    mark.lineTo(17, 9);
    return mark;
}

UpdateBadge::Look upToDateLook(const QString& version) {
    return {.symbol = QStringLiteral("checkmark.circle.fill"),
            .mark = checkMark(),
            .title = UpToDateBadge::tr("Orlune is up to date"),
            .detail = UpToDateBadge::tr("Version %1").arg(version),
            .ink = Qt::black,
            .detailInk = QColor(0, 0, 0, 158),
            .fill = Palette::accent(),
            .maxWidth = std::nullopt,
            .startScale = 0.9,
            .response = 0.4,
            .damping = 0.7};
}

}  // namespace

UpToDateBadge::UpToDateBadge(const QString& version, QWidget* parent) : UpdateBadge(upToDateLook(version), parent) {
    setObjectName(QStringLiteral("upToDateBadge"));
}
