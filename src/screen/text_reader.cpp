#include "screen/text_reader.h"

#include "imaging/text_page.h"
#include "platform/system/lazy_library.h"

#include <QStringList>

#include <memory>
#include <type_traits>

#include <omp.h>
#include <tesseract/capi.h>
#include <tesseract/version.h>

namespace {

// Tesseract (with its OpenMP runtime and the forty libraries it brings) is
// opened by the first reading, not when the application starts: the first
// window needs none of it. Its C interface is called through this table.
struct Tesseract {
#define ORLUNE_TESSERACT_FUNCTIONS(X)                                                                          \
    X(TessBaseAPICreate)                                                                                       \
    X(TessBaseAPIDelete)                                                                                       \
    X(TessBaseAPIEnd)                                                                                          \
    X(TessBaseAPIClearPersistentCache)                                                                         \
    X(TessBaseAPIInit2)                                                                                        \
    X(TessBaseAPISetPageSegMode)                                                                               \
    X(TessBaseAPISetVariable)                                                                                  \
    X(TessBaseAPISetImage)                                                                                     \
    X(TessBaseAPISetSourceResolution)                                                                          \
    X(TessBaseAPIRecognize)                                                                                    \
    X(TessBaseAPIGetUTF8Text)                                                                                  \
    X(TessBaseAPIClear)                                                                                        \
    X(TessDeleteText)                                                                                          \
    X(omp_set_dynamic)                                                                                         \
    X(omp_set_num_threads)                                                                                     \
    X(omp_set_max_active_levels)
#define ORLUNE_TESSERACT_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_TESSERACT_FUNCTIONS(ORLUNE_TESSERACT_SLOT)
#undef ORLUNE_TESSERACT_SLOT
};

// A function of a library that could not be opened: an engine that is never
// made (null), a reading that fails (-1), nothing done.
struct Unavailable {
    template <typename Result>
    static Result value() {
        if constexpr (std::is_same_v<Result, int>) return -1;
        else return Result{};
    }
};

const Tesseract& api() {
    static_assert(TESSERACT_MAJOR_VERSION == 5, "the library's file name below follows its major version");
    static const LazyLibrary libraries{"libtesseract.so.5", "libgomp.so.1"};
    static const Tesseract table = [] {
        Tesseract filled;
#define ORLUNE_TESSERACT_RESOLVE(name) resolveFunction<Unavailable>(libraries, filled.name, #name);
        ORLUNE_TESSERACT_FUNCTIONS(ORLUNE_TESSERACT_RESOLVE)
#undef ORLUNE_TESSERACT_RESOLVE
        return filled;
    }();
    return table;
}

// Tesseract's LSTM spreads each line over OpenMP threads, which costs more
// than it gains on a busy desktop; the same as OMP_THREAD_LIMIT=1, which the
// process cannot set for itself once the OpenMP runtime has read it.
void oneThreadOnly() {
    api().omp_set_dynamic(0);
    api().omp_set_num_threads(1);
    api().omp_set_max_active_levels(0);
}

struct TextDelete {
    void operator()(char* text) const { api().TessDeleteText(text); }
};

// The resolution a picture declares, as the command-line reader takes it
// from a PNG; 72 when it declares none that makes sense.
int dotsPerInch(const QImage& image) {
    const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
    return dpi >= 70 && dpi <= 2400 ? dpi : 72;
}

}  // namespace

TextReader::TextReader() = default;
TextReader::~TextReader() = default;

void TextReader::EngineDelete::operator()(TessBaseAPI* engine) const {
    // The engine's dictionaries stay in a cache of the library's own, for
    // the next engine, unless it is emptied once the engine has ended.
    api().TessBaseAPIEnd(engine);
    api().TessBaseAPIClearPersistentCache(engine);
    api().TessBaseAPIDelete(engine);
}

TessBaseAPI* TextReader::engine() {
    if (tried_) return engine_.get();
    tried_ = true;
    oneThreadOnly();
    engine_.reset(api().TessBaseAPICreate());
    if (!engine_ || api().TessBaseAPIInit2(engine_.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        engine_.reset();
        return nullptr;
    }
    api().TessBaseAPISetPageSegMode(engine_.get(), tesseract::PSM_AUTO);
    // The page is dark on light already (TextPage): a line read with little
    // confidence is noise, an icon or a picture, and reading it again
    // inverted would only double its cost.
    api().TessBaseAPISetVariable(engine_.get(), "tessedit_do_invert", "0");
    return engine_.get();
}

QString TextReader::read(const QImage& image) {
    if (image.isNull() || image.width() < 3 || image.height() < 3) return {};
    TessBaseAPI* engine = this->engine();
    if (!engine) return {};

    const Tesseract& tess = api();
    const QImage page = TextPage::darkOnLight(image);
    tess.TessBaseAPISetImage(engine, page.constBits(), page.width(), page.height(), 1,
                             static_cast<int>(page.bytesPerLine()));
    tess.TessBaseAPISetSourceResolution(engine, dotsPerInch(image));
    QStringList lines;
    if (tess.TessBaseAPIRecognize(engine, nullptr) == 0) {
        // The whole page at once: lines end with a line feed, and an empty
        // line parts the paragraphs.
        const std::unique_ptr<char, TextDelete> text(tess.TessBaseAPIGetUTF8Text(engine));
        if (text) {
            for (const QString& line : QString::fromUtf8(text.get()).split(u'\n')) {
                const QString read = line.trimmed();
                if (!read.isEmpty()) lines.append(read);
            }
        }
    }
    tess.TessBaseAPIClear(engine);
    return lines.join(u'\n');
}

void TextReader::release() {
    engine_.reset();
    tried_ = false;
}
