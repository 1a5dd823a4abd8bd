#include "platform/system/lazy_library.h"

#include <dlfcn.h>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLazyLibrary, "com.renholt.tamsel.libraries")

LazyLibrary::LazyLibrary(std::initializer_list<const char*> names) : names_(names) {}

LazyLibrary::~LazyLibrary() {
    // Left open: functions and objects of the library may outlive this table
    // (a codec's threads, a pointer handed out), and the process ends soon after.
}

void LazyLibrary::open() const {
    std::call_once(opened_, [this] {
        for (const char* name : names_) {
            void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* reason = ::dlerror();
                error_ = QString::fromUtf8(reason ? reason : name);
                qCWarning(lcLazyLibrary).noquote() << "Could not open" << name << "-" << error_;
                continue;
            }
            handles_.push_back(handle);
        }
    });
}

void* LazyLibrary::function(const char* name) const {
    open();
    for (void* handle : handles_) {
        if (void* found = ::dlsym(handle, name)) return found;
    }
    // A library that did not open was reported once when it failed.
    if (error_.isEmpty()) qCWarning(lcLazyLibrary).noquote() << "No function" << name << "in" << names_.front();
    return nullptr;
}

QString LazyLibrary::error() const {
    open();
    return error_;
}
