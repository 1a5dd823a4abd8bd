#pragma once

#include <QString>

// Why a profiles file could not be decoded; errorDescription() is the
// sentence the logs show.
class ProfileError {
public:
    enum class Kind {
        notJson,      // the text is not JSON (detail: the parser's message)
        notAList,     // the document is not an array
        notAnObject,  // an entry is not an object
        badField,     // a member is missing or of the wrong type (detail: which, and what is wrong)
    };

    static ProfileError notJson(QString detail) { return {Kind::notJson, std::move(detail)}; }
    static ProfileError notAList() { return {Kind::notAList, {}}; }
    static ProfileError notAnObject() { return {Kind::notAnObject, {}}; }
    static ProfileError badField(QString detail) { return {Kind::badField, std::move(detail)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const {
        switch (kind_) {
        case Kind::notJson: return QStringLiteral("not JSON: ") + detail_;
        case Kind::notAList: return QStringLiteral("not a list of profiles");
        case Kind::notAnObject: return QStringLiteral("a profile is not an object");
        case Kind::badField: break;
        }
        return detail_.isEmpty() ? QStringLiteral("a profile has a wrong member") : detail_;
    }

    friend bool operator==(const ProfileError&, const ProfileError&) = default;

private:
    ProfileError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
