#pragma once

// What the application and its text reader program (orlune-reader) say to
// each other over the reader's standard input and output. Plain C++ with no
// Qt: the reader program includes it too.
//
// Standard input carries one request after another: a RequestHeader, then
// height × bytesPerLine bytes of 8-bit grey, row after row. For each,
// standard output carries the engine's UTF-8 text: an unsigned 32-bit length
// and that many bytes. Numbers are in the machine's order (both ends run on
// the same machine). The end of standard input is the sign to finish; the
// program then exits with ExitStatus::done. Standard error carries the
// engine's own complaints, for the application's log.

#include <cstdint>

namespace ReaderProtocol {

struct RequestHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerLine = 0;
    uint32_t dotsPerInch = 0;
};
static_assert(sizeof(RequestHeader) == 16, "the request header is four 32-bit numbers, no padding");

using AnswerLength = uint32_t;

// The largest picture taken: a 16K-by-16K screen.
inline constexpr uint32_t kMaxSide = 16'384;
// How far a row's bytes may run past its pixels (alignment).
inline constexpr uint32_t kMaxRowPadding = 64;

// Whether a header describes a picture the reader takes.
constexpr bool isSensible(const RequestHeader& header) {
    return header.width >= 1 && header.height >= 1 && header.width <= kMaxSide && header.height <= kMaxSide &&
           header.bytesPerLine >= header.width && header.bytesPerLine <= header.width + kMaxRowPadding;
}

// How the reader program ends.
enum class ExitStatus : int {
    done = 0,        // its input ended (or its output was closed)
    badRequest = 2,  // a request that makes no sense, or one cut short
    noEngine = 3,    // the text engine could not be loaded (its language data missing)
};

}  // namespace ReaderProtocol
