// orlune-reader: reads the text of grey pictures for the application, in a
// process of its own so that the text engine's memory goes back to the system
// whole when the application ends it, and a picture that crashes the engine
// ends only this process. Plain C++ with no Qt. What it reads and writes, and
// how it ends, is screen/reader_protocol.h. The engine (English, the LSTM
// engine, page layout found automatically) is loaded by the first picture and
// kept until standard input ends.
#include "screen/reader_protocol.h"

#include <tesseract/baseapi.h>

#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

bool readExactly(void* into, size_t size) {
    auto* at = static_cast<unsigned char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(STDIN_FILENO, at, size);
        if (got == 0) return false;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool writeExactly(const void* from, size_t size) {
    const auto* at = static_cast<const unsigned char*>(from);
    while (size > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, at, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

struct EngineEnd {
    void operator()(tesseract::TessBaseAPI* engine) const {
        engine->End();
        delete engine;
    }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineEnd>;

Engine loadEngine() {
    Engine engine(new tesseract::TessBaseAPI);
    if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    // The page is dark on light already: a line read with little confidence
    // is noise, an icon or a picture, and reading it again inverted would
    // only double its cost.
    engine->SetVariable("tessedit_do_invert", "0");
    return engine;
}

struct TextDelete {
    void operator()(char* text) const { delete[] text; }
};

int exitWith(ReaderProtocol::ExitStatus status, const char* why) {
    if (why) std::fprintf(stderr, "orlune-reader: %s\n", why);
    return static_cast<int>(status);
}

}  // namespace

int main() {
    using ReaderProtocol::ExitStatus;
    Engine engine;
    std::vector<unsigned char> pixels;
    for (;;) {
        ReaderProtocol::RequestHeader header;
        if (!readExactly(&header, sizeof header)) return exitWith(ExitStatus::done, nullptr);
        if (!ReaderProtocol::isSensible(header)) return exitWith(ExitStatus::badRequest, "a request that makes no sense");
        pixels.resize(size_t{header.height} * header.bytesPerLine);
        if (!readExactly(pixels.data(), pixels.size())) return exitWith(ExitStatus::badRequest, "a picture cut short");
        if (!engine) engine = loadEngine();
        if (!engine) return exitWith(ExitStatus::noEngine, "the English text engine could not be loaded");
        engine->SetImage(pixels.data(), static_cast<int>(header.width), static_cast<int>(header.height), 1,
                         static_cast<int>(header.bytesPerLine));
        engine->SetSourceResolution(static_cast<int>(header.dotsPerInch));
        std::unique_ptr<char, TextDelete> text;
        if (engine->Recognize(nullptr) == 0) text.reset(engine->GetUTF8Text());
        engine->Clear();
        const std::string_view read = text ? std::string_view(text.get()) : std::string_view();
        const auto length = static_cast<ReaderProtocol::AnswerLength>(read.size());
        if (!writeExactly(&length, sizeof length) || !writeExactly(read.data(), read.size()))
            return exitWith(ExitStatus::done, nullptr);
    }
}
