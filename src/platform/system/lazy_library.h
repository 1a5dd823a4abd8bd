#pragma once

#include <QString>

#include <initializer_list>
#include <mutex>
#include <type_traits>
#include <vector>

// A system library that the process opens the first time one of its
// functions is needed, instead of at start-up. Libraries such as the movie
// codecs drag in a hundred more with them, and mapping and relocating those
// is most of what a launch costs before the first line of our own code runs;
// the first window needs none of them. Any thread; opened once.
class LazyLibrary {
public:
    // `names`: the library's file names (its sonames), opened together the
    // first time a function is asked for.
    explicit LazyLibrary(std::initializer_list<const char*> names);
    ~LazyLibrary();

    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The address of the named function, opening the libraries on first use;
    // null when a library cannot be opened or none of them has the function.
    void* function(const char* name) const;

    // Why a library could not be opened; empty when all of them opened.
    QString error() const;

private:
    void open() const;

    std::vector<const char*> names_;
    mutable std::once_flag opened_;
    mutable std::vector<void*> handles_;
    mutable QString error_;
};

// What a function of a library that could not be opened is replaced by: it
// does nothing and answers with `Failure::value<R>()`, so that a caller sees
// the library's own way of failing instead of jumping through a null pointer.
template <typename Function, typename Failure>
struct MissingFunction;

template <typename Result, typename... Arguments, typename Failure>
struct MissingFunction<Result (*)(Arguments...), Failure> {
    static Result call(Arguments...) {
        if constexpr (!std::is_void_v<Result>) return Failure::template value<Result>();
    }
};

template <typename Result, typename... Arguments, typename Failure>
struct MissingFunction<Result (*)(Arguments...) noexcept, Failure> {
    static Result call(Arguments... arguments) noexcept {
        return MissingFunction<Result (*)(Arguments...), Failure>::call(arguments...);
    }
};

// Fills `slot` (a function pointer of the function's own type) from the library,
// or with the stand-in above.
template <typename Failure, typename Function>
void resolveFunction(const LazyLibrary& library, Function& slot, const char* name) {
    void* found = library.function(name);
    slot = found ? reinterpret_cast<Function>(found) : &MissingFunction<Function, Failure>::call;
}

// Fills `slot` from the library and says whether it was found, for callers
// that use a library whole or not at all (a table of its functions is then
// kept only when every slot is filled, and nothing is done half).
template <typename Function>
bool resolveRequiredFunction(const LazyLibrary& library, Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(library.function(name));
    return slot != nullptr;
}
