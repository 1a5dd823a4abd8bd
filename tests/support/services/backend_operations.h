#pragma once

#include "services/backend/backend_client.h"
#include "support/spin_until.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>

// The backend client's three requests, for tests that put each through the
// same case.
namespace BackendOperations {

enum class Operation { transcribe, title, feedback };

inline constexpr Operation kAll[] = {Operation::transcribe, Operation::title, Operation::feedback};

inline const char* nameOf(Operation operation) {
    switch (operation) {
    case Operation::transcribe: return "transcribe";
    case Operation::title: return "title";
    case Operation::feedback: return "feedback";
    }
    return "";
}

// Sends `operation` (transcribing the file `sound`) and waits for its result,
// at most `patience` (a failure of the test when it takes longer).
inline BackendClient::Result run(BackendClient& client, Operation operation, const QString& sound,
                                 std::chrono::milliseconds patience) {
    QFuture<BackendClient::Result> future;
    switch (operation) {
    case Operation::transcribe: future = client.transcribe(sound); break;
    case Operation::title: future = client.suggestTitle(QStringLiteral("words")); break;
    case Operation::feedback: future = client.submitFeedback("n", "e", "i", std::nullopt, "v", "s"); break;
    }
    if (!spinUntil([&] { return future.isFinished(); }, patience))
        ADD_FAILURE() << nameOf(operation) << " gave no result in time";
    if (future.resultCount() == 0) return std::unexpected(BackendError::transport(QStringLiteral("no result")));
    return future.result();
}

}  // namespace BackendOperations
