// Built only with ThreadSanitizer (ORLUNE_SANITIZE_THREAD): teaches it the
// hand-offs through Qt's event queue, which Qt orders with locks inside its
// own library, where ThreadSanitizer does not see them. Without this every
// queued signal and queued call looks like a race between what the sending
// thread wrote and what the slot reads.
//
// - A queued signal: Qt calls the signal spy's begin callback in the emitting
//   thread before it posts the call, and the event-notify callback in the
//   receiving thread before it delivers it; the first releases on the sender,
//   the second acquires on the event's sender. Keyed on the sender, a slot
//   may be ordered after a later emission than the one that queued it, and a
//   sender gone before its call is delivered takes its release with it.
// - A queued call of a function (QMetaObject::invokeMethod with a functor, and
//   so QFuture::then with a context): our code calls Qt's invokeMethodImpl,
//   which this file defines over Qt's own for this program. It wraps the
//   function so that it releases when posted and acquires when called; a
//   blocking call also waits for the function's release when it returns.
// - A future's results: every copy of a future shares them, and the copy
//   that lets go last clears them, after the worker that stored them let go
//   of its own. Our code drops its copies through QFutureInterfaceBase::derefT,
//   which this file also defines over Qt's: each copy releases when it lets
//   go, and the last acquires before the results are cleared.
// - A task for Qt's thread pool (QtConcurrent::run): its promise is given
//   its runnable on the posting thread just before the pool takes it, and
//   the first thing the task does on the pool's thread is ask whether it was
//   cancelled; the first releases on the promise, the second acquires.
// - A function for Qt's thread pool (QThreadPool::start): wrapped as a
//   continuation is, below.
// - A continuation (QFuture::then): set on the thread that chains it, run on
//   the thread that finishes the future. It is wrapped so that it acquires
//   what was released when it was set.
//
// The registration runs when the program starts: the link pulls this file in
// through orlune_qt_thread_handoffs (see src/CMakeLists.txt).

#include "platform/system/thread_handoff.h"

#include <QtCore/private/qobject_p.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFutureInterfaceBase>
#include <QObject>
#include <QThreadPool>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Wraps a queued function: constructed and released in the posting thread,
// acquired in the thread that calls it, released again when it has run.
class HandedOffCall : public QtPrivate::QSlotObjectBase {
public:
    explicit HandedOffCall(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&impl), inner_(inner) {}

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** arguments, bool* result) {
        auto* const call = static_cast<HandedOffCall*>(self);
        switch (which) {
        case Destroy:
            call->inner_->destroyIfLastRef();
            delete call;
            break;
        case Call:
            ThreadHandoff::acquire(call);
            call->inner_->call(receiver, arguments);
            ThreadHandoff::release(call);
            break;
        case Compare:
            *result = call->inner_->compare(arguments);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase* const inner_;
};

using InvokeMethodImpl = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
using DerefT = bool (*)(const QFutureInterfaceBase*);
using SetRunnable = void (*)(QFutureInterfaceBase*, QRunnable*);
using IsCanceled = bool (*)(const QFutureInterfaceBase*);
using Continuation = std::function<void(const QFutureInterfaceBase&)>;
using SetContinuation = void (*)(QFutureInterfaceBase*, Continuation, QFutureInterfaceBasePrivate*);
using StartFunction = void (*)(QThreadPool*, std::function<void()>, int);

// Qt's own definition of a function this file defines over it.
template <typename Function>
Function qtFunction(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A function that acquires, where it runs, what was released where it was
// handed over. The release names the wrapper where std::function keeps it,
// on the heap: nothing of it is written after.
template <typename... Args>
class HandedOffFunction {
public:
    using Function = std::function<void(Args...)>;

    explicit HandedOffFunction(Function function) : function_(std::make_shared<Function>(std::move(function))) {}

    void operator()(Args... args) const {
        ThreadHandoff::acquire(this);
        (*function_)(std::forward<Args>(args)...);
    }

private:
    // Shared, as std::function copies what it holds.
    std::shared_ptr<Function> function_;
};

template <typename... Args>
std::function<void(Args...)> handedOff(std::function<void(Args...)> function) {
    std::function<void(Args...)> wrapped = HandedOffFunction<Args...>(std::move(function));
    ThreadHandoff::release(wrapped.template target<HandedOffFunction<Args...>>());
    return wrapped;
}

void releaseOnSender(QObject* sender, int, void**) { ThreadHandoff::release(sender); }

bool acquireFromSender(void** data) {
    // {receiver, event, result}; returning false lets Qt deliver the event.
    const auto* event = static_cast<const QEvent*>(data[1]);
    if (event && event->type() == QEvent::MetaCall) {
        if (const QObject* sender = static_cast<const QAbstractMetaCallEvent*>(event)->sender())
            ThreadHandoff::acquire(sender);
    }
    return false;
}

bool registerHooks() {
    static QSignalSpyCallbackSet callbacks{&releaseOnSender, nullptr, nullptr, nullptr};
    qt_register_signal_spy_callbacks(&callbacks);
    return QInternal::registerCallback(QInternal::EventNotifyCallback, &acquireFromSender);
}

const bool registered = registerHooks();

}  // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret) {
    auto* const call = new HandedOffCall(slot);
    // Kept until the blocking call's release can be taken below.
    call->ref();
    ThreadHandoff::release(call);
    static const auto real = qtFunction<InvokeMethodImpl>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const bool invoked = real(object, call, type, ret);
    if (type == Qt::BlockingQueuedConnection) ThreadHandoff::acquire(call);
    call->destroyIfLastRef();
    return invoked;
}

bool QFutureInterfaceBase::derefT() const noexcept {
    const void* const results = &resultStoreBase();
    ThreadHandoff::release(results);
    static const auto real = qtFunction<DerefT>("_ZNK20QFutureInterfaceBase6derefTEv");
    const bool stillHeld = real(this);
    if (!stillHeld) ThreadHandoff::acquire(results);
    return stillHeld;
}

void QFutureInterfaceBase::setRunnable(QRunnable* runnable) {
    static const auto real = qtFunction<SetRunnable>("_ZN20QFutureInterfaceBase11setRunnableEP9QRunnable");
    real(this, runnable);
    ThreadHandoff::release(this);
}

bool QFutureInterfaceBase::isCanceled() const {
    static const auto real = qtFunction<IsCanceled>("_ZNK20QFutureInterfaceBase10isCanceledEv");
    ThreadHandoff::acquire(this);
    return real(this);
}

void QFutureInterfaceBase::setContinuation(Continuation func, QFutureInterfaceBasePrivate* continuationFutureData) {
    static const auto real = qtFunction<SetContinuation>(
        "_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EEP27QFutureInterfaceBasePrivate");
    real(this, handedOff(std::move(func)), continuationFutureData);
}

void QFutureInterfaceBase::setContinuation(Continuation func) {
    static const auto real = qtFunction<void (*)(QFutureInterfaceBase*, Continuation)>(
        "_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EE");
    real(this, handedOff(std::move(func)));
}

void QThreadPool::start(std::function<void()> functionToRun, int priority) {
    static const auto real = qtFunction<StartFunction>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    real(this, handedOff(std::move(functionToRun)), priority);
}

// Named in the link so that the linker takes this file from its archive.
extern "C" bool orlune_qt_thread_handoffs() { return registered; }
