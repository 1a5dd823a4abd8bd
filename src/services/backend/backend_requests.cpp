/*
 * Builds the bodies and reads the replies for transcriptions, titles and problem reports, without
 * doing any network work. The readers share one path: check the status, parse the body through
 * jsonObject, then take a single string out of it, with a BackendError at the first step that
 * fails. The value from newBoundary must go both into transcriptionBody and into the request's
 * content type, or the server cannot split the form.
 */
#include "services/backend/backend_requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace BackendRequests {

namespace {

constexpr char kCrLf[] = "\r\n";

// Gives nothing both for bytes that do not parse and for valid JSON that is not an object, so the
// readers need only one check.
std::optional<QJsonObject> jsonObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// The field header of a text form field named `name`, both CR LFs included.
QByteArray fieldHeader(const QByteArray& name) {
    // The second CR LF is the blank line that ends the part's headers; the value must follow it
    // directly.
    return "content-disposition: form-data; name=\"" + name + "\"" + kCrLf + kCrLf;
}

// The code units of the first `count` grapheme clusters of `text`.
qsizetype graphemePrefixLength(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    // Counting clusters keeps a cut from splitting a character: for "e" with a combining accent, a
    // count of 1 gives 2 code units. A text with fewer clusters than `count` runs into the
    // negative boundary and is kept whole.
    while (clusters < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text.size();
        ++clusters;
    }
    return finder.position();
}

}  // namespace

QByteArray newBoundary() {
    // A fresh random value makes it practically impossible for the audio bytes to contain the
    // separator.
    return "tamsel-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

QByteArray transcriptionBody(const QByteArray& boundary, const QByteArray& audio) {
    const QByteArray separator = "--" + boundary + kCrLf;
    QByteArray body;
    // The text around the audio takes a little over 400 bytes with a 43-character boundary, so one
    // allocation is enough.
    body.reserve(audio.size() + 512);
    body += separator;
    body += QByteArrayLiteral("content-disposition: form-data; name=\"file\"; filename=\"audio.m4a\"") + kCrLf;
    body += QByteArrayLiteral("content-type: audio/m4a") + kCrLf + kCrLf;
    body += audio;
    // This CR LF belongs to the separator that follows, not to the audio.
    body += kCrLf;
    body += separator;
    body += fieldHeader("model");
    body += QByteArrayLiteral("whisper-large-v3") + kCrLf;
    body += separator;
    body += fieldHeader("response_format");
    body += QByteArrayLiteral("json") + kCrLf;
    // The two closing hyphens mark the end of the whole form; without them the server would expect
    // another part.
    body += "--" + boundary + "--" + kCrLf;
    return body;
}

Result readTranscription(int status, const QByteArray& body) {
    if (status != 200) return std::unexpected(BackendError::httpStatus(status));
    const auto root = jsonObject(body);
    if (!root) return std::unexpected(BackendError::malformed());
    const QJsonValue text = root->value(QStringLiteral("text"));
    if (!text.isString()) return std::unexpected(BackendError::malformed());
    return text.toString();
}

QString titlePrompt(const QString& transcript) {
    return QStringLiteral("Give a short filename for a video, based on what is said in it. Four words at most, no "
                          "extension, no quotes, no punctuation at the end. Reply with the name and nothing else.") +
           QStringLiteral("\n\nTranscript: ") + transcript.left(graphemePrefixLength(transcript, kTitleTranscriptCharacters));
}

QByteArray titleBody(const QString& transcript) {
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                              {QStringLiteral("content"), titlePrompt(transcript)}};
    const QJsonObject root{{QStringLiteral("model"), QStringLiteral("openai/gpt-oss-20b")},
                           {QStringLiteral("messages"), QJsonArray{message}},
                           {QStringLiteral("max_tokens"), 2000}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

Result readTitle(int status, const QByteArray& body) {
    // Unlike the other readers, this one drops the status: a 500 becomes malformed, whose status()
    // is 0.
    if (status != 200) return std::unexpected(BackendError::malformed());
    const auto root = jsonObject(body);
    if (!root) return std::unexpected(BackendError::malformed());
    const QJsonValue choices = root->value(QStringLiteral("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty()) return std::unexpected(BackendError::malformed());
    const QJsonValue first = choices.toArray().first();
    // toObject() gives an empty object when `first` is something else, so this lookup is harmless
    // before the check below.
    const QJsonValue message = first.toObject().value(QStringLiteral("message"));
    if (!first.isObject() || !message.isObject()) return std::unexpected(BackendError::malformed());
    const QJsonValue content = message.toObject().value(QStringLiteral("content"));
    if (!content.isString()) return std::unexpected(BackendError::malformed());
    // Trimming can leave an empty string, which still counts as success, so the caller has to
    // expect an empty title.
    return content.toString().trimmed();
}

QByteArray feedbackBody(const Feedback& feedback) {
    QJsonObject root{{QStringLiteral("name"), feedback.name},
                     {QStringLiteral("email"), feedback.email},
                     {QStringLiteral("issue"), feedback.issue},
                     {QStringLiteral("appVersion"), feedback.appVersion},
                     {QStringLiteral("system"), feedback.system}};
    if (feedback.screenshot)
        root.insert(QStringLiteral("screenshot"), QString::fromLatin1(feedback.screenshot->toBase64()));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

Result readFeedback(int status, const QByteArray& body) {
    // Only 201 will do: even a 200 is returned as an http error.
    if (status != 201) return std::unexpected(BackendError::httpStatus(status));
    const auto root = jsonObject(body);
    if (!root) return std::unexpected(BackendError::malformed());
    const QJsonValue id = root->value(QStringLiteral("id"));
    if (!id.isString()) return std::unexpected(BackendError::malformed());
    return id.toString();
}

}  // namespace BackendRequests
