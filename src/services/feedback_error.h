#pragma once

#include <QString>

// Why a problem report was not taken.
enum class FeedbackError {
    blankIssue,  // the description is empty once trimmed
};

QString errorDescription(FeedbackError error);
