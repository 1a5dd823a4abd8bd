#pragma once

#include "services/backend/backend_error.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

// The backend's wire format: the bodies of the three requests, byte for byte,
// and how each reply is read. Plain functions of their inputs, any thread.
namespace BackendRequests {

using Result = std::expected<QString, BackendError>;

// ---- Transcription: "v1/transcribe", multipart, accepts 200 ----

// "tamsel-" and a fresh random UUID, upper case: 43 characters.
QByteArray newBoundary();
// The form with the audio file (always named "audio.m4a") and the two
// fields "model" and "response_format", every line ended by CR LF.
QByteArray transcriptionBody(const QByteArray& boundary, const QByteArray& audio);
// 200 with a JSON object whose "text" is a string: that text, as sent.
Result readTranscription(int status, const QByteArray& body);

// ---- Title: "v1/ai", JSON, accepts 200, any other outcome is malformed ----

inline constexpr qsizetype kTitleTranscriptCharacters = 2000;
// The instruction, two line feeds, "Transcript: " and the transcript's first
// 2000 user-perceived characters (grapheme clusters).
QString titlePrompt(const QString& transcript);
// {"model", "messages": [{"role": "user", "content": prompt}], "max_tokens"}, compact.
QByteArray titleBody(const QString& transcript);
// 200 with choices[0].message.content a string: that string, trimmed.
Result readTitle(int status, const QByteArray& body);

// ---- Problem report: "v1/feedback", JSON, accepts 201 ----

struct Feedback {
    QString name;
    QString email;
    QString issue;
    QString appVersion;
    QString system;
    // The attachment's content, when one was given and could be read.
    std::optional<QByteArray> screenshot;
};
// The texts as given; "screenshot" in Base64 only when there is one.
QByteArray feedbackBody(const Feedback& feedback);
// 201 with a JSON object whose "id" is a string: that id.
Result readFeedback(int status, const QByteArray& body);

}  // namespace BackendRequests
