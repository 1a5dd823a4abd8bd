#pragma once

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>

// One error and the sentence a user must read for it.
template <typename Error>
struct ErrorSentence {
    Error error;
    const char* description;
};

// Every error reads exactly as its row says, and no two read alike, so a
// message a user reports names one cause.
template <typename Error>
void expectOwnSentences(std::initializer_list<ErrorSentence<Error>> table) {
    QSet<QString> seen;
    for (const auto& row : table) {
        const QString description = row.error.errorDescription();
        EXPECT_EQ(description, QString::fromUtf8(row.description));
        EXPECT_FALSE(seen.contains(description)) << row.description;
        seen.insert(description);
    }
}
