/*
 * Gives the translated sentence for an error, or an empty string for a value outside the
 * enumeration.
 */
#include "services/feedback_error.h"

#include <QCoreApplication>

QString errorDescription(FeedbackError error) {
    switch (error) {
    case FeedbackError::blankIssue: return QCoreApplication::translate("FeedbackError", "Describe what went wrong.");
    }
    return {};
}
