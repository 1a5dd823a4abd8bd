/*
 * Turns a failure message into the look that UpdateBadge measures, paints and animates; nothing is
 * drawn here.
 */
#include "updates/sheets/update_problem_badge.h"

#include "ui/painting/palette.h"

namespace {

// A stem 5 units long and, below it, a stroke of only 0.2, which the round caps of the badge's pen
// turn into a dot.
QPainterPath exclamationMark() {
    QPainterPath mark(QPointF(12, 9.5));
    mark.lineTo(12, 14.5);
    mark.moveTo(12, 17.6);
    mark.lineTo(12, 17.8);
    return mark;
}

UpdateBadge::Look problemLook(const QString& message) {
    return {.symbol = QStringLiteral("exclamationmark.triangle.fill"),
            .mark = exclamationMark(),
            .title = UpdateProblemBadge::tr("Could not check for updates"),
            .detail = message,
            .ink = Qt::white,
            .detailInk = QColor(255, 255, 255, 191),
            .fill = Palette::recording(),
            .maxWidth = UpdateProblemBadge::kMaxWidth,
            .startScale = 0.94,
            .response = 0.32,
            .damping = 0.78};
}

}  // namespace

UpdateProblemBadge::UpdateProblemBadge(const QString& message, QWidget* parent)
    : UpdateBadge(problemLook(message), parent) {
    setObjectName(QStringLiteral("updateProblemBadge"));
}
