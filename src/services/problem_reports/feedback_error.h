#pragma once

#include <QString>

// Why a problem report was not taken; errorDescription() is the sentence the
// report sheet shows.
class FeedbackError {
public:
    enum class Kind {
        blankIssue,  // the description is empty once trimmed
        notKept,     // the report could be neither saved here nor sent (detail: both reasons)
    };

    static FeedbackError blankIssue() { return {Kind::blankIssue, {}}; }
    // `notSaved`: why the list could not be written; `notSent`: why the
    // report did not reach the backend. Each a sentence of its own.
    static FeedbackError notKept(const QString& notSaved, const QString& notSent);

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const FeedbackError&, const FeedbackError&) = default;

private:
    FeedbackError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
