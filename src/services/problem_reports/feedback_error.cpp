/*
 * Words the reasons why a report was not taken. notKept joins the saving and the sending failure
 * into one detail, and errorDescription sets its own opening sentence before it.
 */
#include "services/problem_reports/feedback_error.h"

#include <QCoreApplication>

namespace {

QString sentence(QString text) {
    text = text.trimmed();
    // "disk full " becomes "disk full.", while an empty reason stays empty and gets no lone full
    // stop.
    if (!text.isEmpty() && !text.endsWith(u'.')) text += u'.';
    return text;
}

}  // namespace

// Passing both texts to one arg call fills the places in a single pass, so a "%2" inside the first
// reason is left alone.
FeedbackError FeedbackError::notKept(const QString& notSaved, const QString& notSent) {
    return {Kind::notKept,
            QCoreApplication::translate("FeedbackError", "It could not be saved on this computer: %1 It could not be "
                                                         "sent either: %2")
                .arg(sentence(notSaved), sentence(notSent))};
}

QString FeedbackError::errorDescription() const {
    switch (kind_) {
    case Kind::blankIssue: return QCoreApplication::translate("FeedbackError", "Describe what went wrong.");
    case Kind::notKept:
        return QCoreApplication::translate("FeedbackError", "This report could not be kept. %1").arg(detail_);
    }
    return detail_;
}
