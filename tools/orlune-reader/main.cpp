// orlune-reader: reads the text of grey pictures for the application, in a
// process of its own so that the text engine's memory goes back to the system
// whole when the application ends it, and a picture that crashes the engine
// ends only this process. Plain C++ with no Qt.
//
// Standard input carries one picture after another, each as four unsigned
// 32-bit numbers in the machine's order (width, height, bytes per line,
// dots per inch) followed by height × bytes-per-line bytes of 8-bit grey.
// For each, standard output carries the engine's UTF-8 text as an unsigned
// 32-bit length and its bytes. The engine (English, the LSTM engine, page
// layout found automatically) is loaded by the first picture and kept until
// standard input ends. A request that makes no sense ends the process with
// status 2, an engine that cannot be loaded with status 3.
#include <tesseract/baseapi.h>

#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// The largest picture taken: a 16K-by-16K screen.
constexpr uint32_t kMaxSide = 16'384;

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

}  // namespace

int main() {
    Engine engine;
    std::vector<unsigned char> pixels;
    for (;;) {
        std::array<uint32_t, 4> header{};
        if (!readExactly(header.data(), sizeof header)) return 0;
        const auto [width, height, bytesPerLine, dpi] = header;
        if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || bytesPerLine < width ||
            bytesPerLine > width + 64)
            return 2;
        pixels.resize(size_t{height} * bytesPerLine);
        if (!readExactly(pixels.data(), pixels.size())) return 2;
        if (!engine) engine = loadEngine();
        if (!engine) return 3;
        engine->SetImage(pixels.data(), static_cast<int>(width), static_cast<int>(height), 1,
                         static_cast<int>(bytesPerLine));
        engine->SetSourceResolution(static_cast<int>(dpi));
        std::unique_ptr<char, TextDelete> text;
        if (engine->Recognize(nullptr) == 0) text.reset(engine->GetUTF8Text());
        engine->Clear();
        const std::string_view read = text ? std::string_view(text.get()) : std::string_view();
        const auto length = static_cast<uint32_t>(read.size());
        if (!writeExactly(&length, sizeof length) || !writeExactly(read.data(), read.size())) return 0;
    }
}
