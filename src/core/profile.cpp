#include "core/profile.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace ProfileCoding {
namespace {

// 2001-01-01 00:00:00 UTC in Unix seconds: the epoch of the file's dates.
constexpr qint64 kReferenceEpochUnixSeconds = 978307200;

// Upper case without braces, the 36-character form that Fields::uuid accepts.
QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// A reader of one JSON object that remembers the first thing wrong with it.
class Fields {
public:
    explicit Fields(QJsonObject object, QString where) : object_(std::move(object)), where_(std::move(where)) {}

    // The first thing wrong, as the error of a decoded profile.
    std::optional<ProfileError> error() const {
        // Until a getter has failed this is empty; later calls keep giving the same first problem.
        if (!problem_) return std::nullopt;
        return ProfileError::badField(*problem_);
    }

    QJsonValue required(const char* key) {
        const QJsonValue value = object_.value(QLatin1String(key));
        // An explicit null counts as missing. The value is still returned, and the caller's own
        // type check then fails too, but fail() keeps the first message, so the report stays "is
        // missing".
        if (value.isUndefined() || value.isNull()) fail(key, "is missing");
        return value;
    }

    QString text(const char* key) {
        const QJsonValue value = required(key);
        if (!value.isString()) fail(key, "is not text");
        return value.toString();
    }

    bool boolean(const char* key) {
        const QJsonValue value = required(key);
        if (!value.isBool()) fail(key, "is not a Boolean");
        return value.toBool();
    }

    qint64 integer(const char* key) {
        const QJsonValue value = required(key);
        const double number = value.toDouble();
        // JSON numbers are doubles, so whole numbers are recognised by value: 3 passes, while 3.5
        // fails because trunc gives 3. The limit is 2^53, beyond which a double can no longer tell
        // neighbouring integers apart.
        if (!value.isDouble() || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0) {
            fail(key, "is not an integer");
            return 0;
        }
        return value.toInteger();
    }

    double real(const char* key) {
        const QJsonValue value = required(key);
        if (!value.isDouble()) fail(key, "is not a number");
        return value.toDouble();
    }

    QDateTime date(const char* key) { return dateFrom(key, required(key)); }

    // Absent and null both mean no date and are no error; a value that is present but not a number
    // still fails.
    std::optional<QDateTime> optionalDate(const char* key) {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        return dateFrom(key, value);
    }

    QUuid uuid(const char* key) {
        const QString value = text(key);
        const QUuid id = QUuid::fromString(value);
        // fromString answers unreadable text with the nil UUID, so a nil result alone is
        // ambiguous. Comparing with the nil UUID's own text lets a genuine all-zero id through.
        const bool isNilText = value == QUuid().toString(QUuid::WithoutBraces);
        // The length check turns away other spellings QUuid may accept, such as the 38 characters
        // of the form with braces.
        if (value.size() != 36 || (id.isNull() && !isNilText)) fail(key, "is not a UUID");
        return id;
    }

    QJsonObject object(const char* key) {
        const QJsonValue value = required(key);
        if (!value.isObject()) fail(key, "is not an object");
        // A value of another type gives an empty object here, which is why the caller checks
        // error() before reading members from it.
        return value.toObject();
    }

private:
    QDateTime dateFrom(const char* key, const QJsonValue& value) {
        if (!value.isDouble() || !std::isfinite(value.toDouble())) {
            fail(key, "is not a date");
            return {};
        }
        return dateFromReferenceSeconds(value.toDouble());
    }

    void fail(const char* key, const char* problem) {
        // Only the first problem is kept, since later ones are often its consequences. A message
        // reads like: preferences "timerSeconds" is not an integer.
        if (!problem_)
            problem_ = QStringLiteral("%1 \"%2\" %3").arg(where_, QLatin1String(key), QLatin1String(problem));
    }

    QJsonObject object_;
    QString where_;
    std::optional<QString> problem_;
};

}  // namespace

// Goes through whole milliseconds: 978307201500 ms since the Unix epoch gives 1.5. Dates before
// 2001 come out negative.
double referenceSeconds(const QDateTime& date) {
    return static_cast<double>(date.toMSecsSinceEpoch() - kReferenceEpochUnixSeconds * 1000) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds) {
    // Rounds instead of truncating, because a decimal fraction times 1000 can land just below the
    // whole millisecond and would lose one. 1.5 gives 1500, and so 978307201500 ms since the Unix
    // epoch.
    const auto milliseconds = static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(kReferenceEpochUnixSeconds * 1000 + milliseconds, Qt::UTC);
}

// The keys here must match those decodeProfile asks for, as all but "lastCapture" are required
// there.
QJsonObject encode(const Profile& profile) {
    const Profile::Preferences& preferences = profile.preferences;
    const QJsonObject preferencesObject{
        {QStringLiteral("lastMode"), preferences.lastMode},
        {QStringLiteral("gridEnabled"), preferences.gridEnabled},
        {QStringLiteral("levelEnabled"), preferences.levelEnabled},
        {QStringLiteral("mirrorPreview"), preferences.mirrorPreview},
        {QStringLiteral("mirrorCaptures"), preferences.mirrorCaptures},
        {QStringLiteral("timerSeconds"), preferences.timerSeconds},
        {QStringLiteral("filterID"), preferences.filterID},
        {QStringLiteral("format"), preferences.format},
    };
    QJsonObject statsObject{
        {QStringLiteral("photoCount"), profile.stats.photoCount},
        {QStringLiteral("videoCount"), profile.stats.videoCount},
        {QStringLiteral("totalSessionSeconds"), profile.stats.totalSessionSeconds},
    };
    // No last capture: no member at all.
    if (profile.stats.lastCapture)
        statsObject.insert(QStringLiteral("lastCapture"), referenceSeconds(*profile.stats.lastCapture));
    return QJsonObject{
        {QStringLiteral("id"), uuidText(profile.id)},
        {QStringLiteral("name"), profile.name},
        {QStringLiteral("symbol"), profile.symbol},
        {QStringLiteral("accentHex"), profile.accentHex},
        {QStringLiteral("isAdmin"), profile.isAdmin},
        {QStringLiteral("created"), referenceSeconds(profile.created)},
        {QStringLiteral("preferences"), preferencesObject},
        {QStringLiteral("stats"), statsObject},
    };
}

QJsonArray encode(const std::vector<Profile>& profiles) {
    QJsonArray array;
    for (const Profile& profile : profiles) array.append(encode(profile));
    return array;
}

// Errors surface in a fixed order: the profile's own members first, then the preferences, then the
// stats. Text is taken as it stands, so a format that names no PhotoFormat still decodes.
std::expected<Profile, ProfileError> decodeProfile(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(ProfileError::notAnObject());
    Fields fields(value.toObject(), QStringLiteral("profile"));
    Profile profile;
    profile.id = fields.uuid("id");
    profile.name = fields.text("name");
    profile.symbol = fields.text("symbol");
    profile.accentHex = fields.text("accentHex");
    profile.isAdmin = fields.boolean("isAdmin");
    profile.created = fields.date("created");
    Fields preferences(fields.object("preferences"), QStringLiteral("preferences"));
    Fields stats(fields.object("stats"), QStringLiteral("stats"));
    // Must come before the nested reads: with "preferences" missing, its reader holds an empty
    // object and would blame "lastMode" instead of the absent object.
    if (fields.error()) return std::unexpected(*fields.error());

    profile.preferences.lastMode = preferences.text("lastMode");
    profile.preferences.gridEnabled = preferences.boolean("gridEnabled");
    profile.preferences.levelEnabled = preferences.boolean("levelEnabled");
    profile.preferences.mirrorPreview = preferences.boolean("mirrorPreview");
    profile.preferences.mirrorCaptures = preferences.boolean("mirrorCaptures");
    profile.preferences.timerSeconds = preferences.integer("timerSeconds");
    profile.preferences.filterID = preferences.text("filterID");
    profile.preferences.format = preferences.text("format");
    if (preferences.error()) return std::unexpected(*preferences.error());

    profile.stats.photoCount = stats.integer("photoCount");
    profile.stats.videoCount = stats.integer("videoCount");
    profile.stats.lastCapture = stats.optionalDate("lastCapture");
    profile.stats.totalSessionSeconds = stats.real("totalSessionSeconds");
    if (stats.error()) return std::unexpected(*stats.error());
    return profile;
}

// An empty array is valid and gives an empty list, which is not an error; the caller decides what
// that means.
std::expected<std::vector<Profile>, ProfileError> decodeProfiles(const QByteArray& json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(ProfileError::notJson(parseError.errorString()));
    if (!document.isArray()) return std::unexpected(ProfileError::notAList());
    std::vector<Profile> profiles;
    for (const QJsonValue& entry : document.array()) {
        std::expected<Profile, ProfileError> profile = decodeProfile(entry);
        // The first bad entry ends the decoding, and the profiles already read are dropped with
        // it.
        if (!profile) return std::unexpected(profile.error());
        profiles.push_back(std::move(*profile));
    }
    return profiles;
}

}  // namespace ProfileCoding
