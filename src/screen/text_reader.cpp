#include "screen/text_reader.h"

#include "imaging/text_page.h"
#include "platform/system/free_memory.h"
#include "platform/system/helper_process.h"
#include "screen/reader_protocol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <cstdint>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(readerLog, "com.renholt.tamsel.text")

// What one reading may answer at most: far more than any screen holds.
constexpr qint64 kAnswerLimit = 4 * 1024 * 1024;

// The resolution a picture declares, as the command-line reader takes it
// from a PNG; 72 when it declares none that makes sense.
uint32_t dotsPerInch(const QImage& image) {
    const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
    return static_cast<uint32_t>(dpi >= 70 && dpi <= 2400 ? dpi : 72);
}

// The helper's request: its header, then the grey rows.
QByteArray request(const QImage& page, uint32_t dpi) {
    const ReaderProtocol::RequestHeader header{static_cast<uint32_t>(page.width()),
                                               static_cast<uint32_t>(page.height()),
                                               static_cast<uint32_t>(page.bytesPerLine()), dpi};
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(sizeof header) + page.sizeInBytes());
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(page.constBits()), page.sizeInBytes());
    return bytes;
}

TextReaderError readerError(const HelperError& error) {
    switch (error.kind) {
    case ProcessError::notStarted: return TextReaderError::unavailable;
    case ProcessError::crashed: return TextReaderError::crashed;
    case ProcessError::timedOut: return TextReaderError::timedOut;
    case ProcessError::abandoned: return TextReaderError::abandoned;
    case ProcessError::failed: break;
    }
    switch (static_cast<ReaderProtocol::ExitStatus>(error.exitStatus)) {
    case ReaderProtocol::ExitStatus::badRequest: return TextReaderError::badRequest;
    case ReaderProtocol::ExitStatus::noEngine: return TextReaderError::noEngine;
    case ReaderProtocol::ExitStatus::done: break;
    }
    return TextReaderError::failed;
}

}  // namespace

QString errorDescription(TextReaderError error) {
    switch (error) {
    case TextReaderError::unavailable: return QStringLiteral("The text reader is missing or could not be started.");
    case TextReaderError::crashed: return QStringLiteral("The text reader crashed on the picture.");
    case TextReaderError::timedOut: return QStringLiteral("The text reader did not answer in time.");
    case TextReaderError::badRequest: return QStringLiteral("The text reader could not make sense of the picture sent.");
    case TextReaderError::noEngine:
        return QStringLiteral("The text reader could not load its English text engine.");
    case TextReaderError::abandoned: return QStringLiteral("The reading was stopped because the application is quitting.");
    case TextReaderError::failed: break;
    }
    return QStringLiteral("The text reader ended without an answer.");
}

QString TextReader::installedProgram() {
    const QString beside = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {beside + QStringLiteral("/../libexec/orlune-reader"),
                                     beside + QStringLiteral("/orlune-reader")}) {
        if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
    }
    return QStringLiteral(ORLUNE_READER_PROGRAM);
}

TextReader::TextReader() : TextReader(Options{}) {}

TextReader::TextReader(Options options) {
    // The copies a reading makes of a shot (the page with our windows blanked
    // out, its grey copy, the request) are megabytes each, made and freed on
    // the reading thread: as mappings of their own they leave the process when
    // freed, where that thread's heap would keep them.
    FreeMemory::returnLargeBlocksWhenFreed();
    HelperProcess::Options helper;
    helper.program = options.program.isEmpty() ? installedProgram() : options.program;
    helper.arguments = options.arguments;
    // Tesseract's LSTM spreads each line over OpenMP threads, which costs more
    // than it gains on a busy desktop.
    helper.environment = {{QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1")}};
    helper.answerLimit = kAnswerLimit;
    helper.timeout = options.timeout;
    helper.background = options.background;
    helper_ = std::make_unique<HelperProcess>(std::move(helper));
}

TextReader::~TextReader() = default;

bool TextReader::holdsEngine() const { return helper_->isRunning(); }

std::expected<QString, TextReaderError> TextReader::readText(const QImage& image) {
    if (image.isNull() || image.width() < 3 || image.height() < 3) return QString();
    const QImage page = TextPage::darkOnLight(image);
    const auto answer = helper_->ask(request(page, dotsPerInch(image)));
    if (!answer) return std::unexpected(readerError(answer.error()));
    // The whole page at once: lines end with a line feed, and an empty line
    // parts the paragraphs.
    QStringList lines;
    for (const QString& line : QString::fromUtf8(*answer).split(u'\n')) {
        const QString read = line.trimmed();
        if (!read.isEmpty()) lines.append(read);
    }
    return lines.join(u'\n');
}

QString TextReader::read(const QImage& image) {
    auto text = readText(image);
    if (!text) {
        if (text.error() != TextReaderError::abandoned)
            qCWarning(readerLog).noquote() << "the text could not be read:" << errorDescription(text.error());
        return {};
    }
    return *text;
}

void TextReader::release() { helper_->stop(); }

void TextReader::abandon() { helper_->abandon(); }
