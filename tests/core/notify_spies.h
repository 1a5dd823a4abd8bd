#pragma once

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <vector>

// A spy on the notify signal of every property an object's class declares,
// found through its meta-object, so that a test sees every change notice the
// object sends without naming them.
class NotifySpies {
public:
    explicit NotifySpies(const QObject& object) {
        const QMetaObject* meta = object.metaObject();
        for (int index = meta->propertyOffset(); index < meta->propertyCount(); ++index) {
            const QMetaProperty property = meta->property(index);
            if (!property.hasNotifySignal()) continue;
            spies_.push_back({property.notifySignal(), std::make_unique<QSignalSpy>(&object, property.notifySignal())});
        }
    }

    // The emissions of one notify signal so far, each with its arguments;
    // null for a signal that is no property's notify signal.
    const QSignalSpy* of(const QMetaMethod& signal) const {
        for (const Entry& entry : spies_) {
            if (entry.signal == signal) return entry.spy.get();
        }
        return nullptr;
    }

    // The names of the notify signals other than `signal` that were emitted.
    QStringList othersEmitted(const QMetaMethod& signal) const {
        QStringList names;
        for (const Entry& entry : spies_) {
            if (entry.signal != signal && !entry.spy->isEmpty()) names << QString::fromLatin1(entry.signal.name());
        }
        return names;
    }

    // Every emission of every notify signal so far.
    qsizetype total() const {
        qsizetype sum = 0;
        for (const Entry& entry : spies_) sum += entry.spy->size();
        return sum;
    }

private:
    struct Entry {
        QMetaMethod signal;
        std::unique_ptr<QSignalSpy> spy;
    };
    std::vector<Entry> spies_;
};
