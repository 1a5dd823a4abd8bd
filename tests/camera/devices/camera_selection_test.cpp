/*
 * Runs hand-built camera lists through the functions that classify, rank, split and choose
 * cameras, so no hardware is needed. What counts as a phone comes first: it depends on the
 * device's kind or its name, and ranking, matching by source, the start choice and the Continuity
 * status are all checked against that same idea. Results are mostly compared as lists of ids,
 * which makes order part of the expectation. The last test covers the text form of the source
 * value that selects a side.
 */
#include "camera/devices/camera_selection.h"
#include "camera/devices/continuity_status.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A missing name falls back to the id, so the id then also goes through the name rule. Ids given
// without a name must therefore not contain "iPhone" or "iPad" at a word start, or an external
// camera would turn into a phone.
CameraDevice camera(const QString& id, CameraKind kind, const QString& name = {}) {
    CameraDevice device;
    device.uniqueID = id;
    device.localizedName = name.isEmpty() ? id : name;
    device.kind = kind;
    return device;
}

// Reduces a result to its ids in order, so one comparison catches a lost, extra or misplaced
// camera.
QStringList idsOf(const std::vector<CameraDevice>& cameras) {
    QStringList ids;
    for (const auto& device : cameras) ids << device.uniqueID;
    return ids;
}

struct NameCase {
    const char* name;
    bool isIPhone;
};

class IPhoneNameRule : public ::testing::TestWithParam<NameCase> {};

// The match ignores case and needs a word start but no word end: "iphoneography rig" counts, while
// "MyiPhone" and "2iPad" fail because a letter or digit stands in front. A hyphen or bracket does
// start a word. "myiphone iphone" must pass, so a search may not give up after its first hit is
// turned down.
TEST_P(IPhoneNameRule, CountsOnlyWordStarts) {
    EXPECT_EQ(CameraSelection::isIPhoneName(QString::fromUtf8(GetParam().name)), GetParam().isIPhone)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, IPhoneNameRule,
                         ::testing::Values(NameCase{"Office iPhone Camera", true}, NameCase{"iPad (2)", true},
                                           NameCase{"MyiPhone", false}, NameCase{"myiphone iphone", true},
                                           NameCase{"IPHONE 15 Pro", true}, NameCase{"Desk-iPad", true},
                                           NameCase{"2iPad", false}, NameCase{"iphoneography rig", true},
                                           NameCase{"HD Pro Webcam C920", false}, NameCase{"", false},
                                           NameCase{"ipa d", false}));

// The kind alone is enough here: "Camera" would fail the name rule.
TEST(CameraSelectionTest, ContinuityKindIsAPhoneWhateverItsName) {
    EXPECT_TRUE(CameraSelection::isIPhone(camera("c", CameraKind::continuity, "Camera")));
    EXPECT_FALSE(CameraSelection::isIPhone(camera("w", CameraKind::builtInWideAngle, "Integrated Camera")));
}

// Being a phone outweighs the kind. The external camera named "iPhone Camera" gets 3 instead of
// the 0 its kind would give, and the built-in one named "Studio iPad" gets 3 instead of 1.
TEST(CameraSelectionTest, RanksExternalThenBuiltInThenOthersThenPhones) {
    struct Case {
        CameraDevice device;
        int rank;
    };
    const std::vector<Case> cases{
        {camera("usb", CameraKind::external), 0},
        {camera("builtin", CameraKind::builtInWideAngle), 1},
        {camera("desk", CameraKind::deskView), 2},
        {camera("phone", CameraKind::continuity), 3},
        {camera("named", CameraKind::external, "iPhone Camera"), 3},
        {camera("named-builtin", CameraKind::builtInWideAngle, "Studio iPad"), 3},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(CameraSelection::rank(testCase.device), testCase.rank) << testCase.device.uniqueID.toStdString();
}

// In the order found, the ranks are 3, 1, 0, 2, 0, 3. Equal ranks must keep their order, so usb-a
// stays ahead of usb-b and phone ahead of named; a sort that isn't stable could swap them.
TEST(CameraSelectionTest, RankingIsStableWithinARank) {
    const std::vector<CameraDevice> found{
        camera("phone", CameraKind::continuity),        camera("builtin", CameraKind::builtInWideAngle),
        camera("usb-a", CameraKind::external),          camera("desk", CameraKind::deskView),
        camera("usb-b", CameraKind::external),          camera("named", CameraKind::external, "iPhone Webcam"),
    };
    EXPECT_EQ(idsOf(CameraSelection::ranked(found)),
              (QStringList{"usb-a", "usb-b", "builtin", "desk", "phone", "named"}));
}

// The mac side is whatever is not a phone, so an external camera with a phone's name lands on the
// iPhone side. Neither side is re-ranked.
TEST(CameraSelectionTest, MatchingSplitsPhonesFromTheRestKeepingOrder) {
    const std::vector<CameraDevice> found{camera("usb", CameraKind::external),
                                          camera("named", CameraKind::external, "iPhone Webcam"),
                                          camera("builtin", CameraKind::builtInWideAngle),
                                          camera("phone", CameraKind::continuity)};
    EXPECT_EQ(idsOf(CameraSelection::matching(found, CameraSource::mac)), (QStringList{"usb", "builtin"}));
    EXPECT_EQ(idsOf(CameraSelection::matching(found, CameraSource::iPhone)), (QStringList{"named", "phone"}));
}

// The preference is looked up only among cameras of the wanted source. Failing that, the first
// camera of that source is taken, and if the source has none, the first camera of the whole list,
// so only an empty list gives no camera.
TEST(CameraSelectionTest, ChoosesTheStartCameraBySourceThenPreference) {
    const CameraDevice usb = camera("usb", CameraKind::external);
    const CameraDevice builtIn = camera("builtin", CameraKind::builtInWideAngle);
    const CameraDevice phoneA = camera("phone-a", CameraKind::continuity);
    const CameraDevice phoneB = camera("phone-b", CameraKind::continuity);
    struct Case {
        const char* what;
        std::vector<CameraDevice> cameras;
        CameraSource source;
        QString preferred;
        QString expected;  // empty: no camera
    };
    // The choice follows list order, not rank: {phoneA, builtIn, usb} on the mac source gives
    // "builtin" although an external camera ranks lower. A caller who wants external cameras first
    // has to pass a ranked list.
    const std::vector<Case> cases{
        {"mac, no preference", {usb, builtIn, phoneA}, CameraSource::mac, "", "usb"},
        {"mac, preferred built-in", {usb, builtIn, phoneA}, CameraSource::mac, "builtin", "builtin"},
        {"mac, preferred phone is not of the source", {usb, builtIn, phoneA}, CameraSource::mac, "phone-a", "usb"},
        {"mac, unknown preference", {usb, builtIn}, CameraSource::mac, "gone", "usb"},
        {"iPhone, no preference", {usb, phoneA, phoneB}, CameraSource::iPhone, "", "phone-a"},
        {"iPhone, preferred second phone", {usb, phoneA, phoneB}, CameraSource::iPhone, "phone-b", "phone-b"},
        {"iPhone, none there: first non-phone", {phoneA, builtIn, usb}, CameraSource::mac, "", "builtin"},
        {"iPhone source without phones", {builtIn, usb}, CameraSource::iPhone, "", "builtin"},
        {"mac source with only phones", {phoneA, phoneB}, CameraSource::mac, "", "phone-a"},
        {"nothing at all", {}, CameraSource::mac, "", ""},
    };
    for (const auto& testCase : cases) {
        const auto chosen = CameraSelection::chooseForStart(testCase.cameras, testCase.source, testCase.preferred);
        // No camera becomes a null QString, which Qt treats as equal to the empty text in the
        // table.
        EXPECT_EQ(chosen ? chosen->uniqueID : QString(), testCase.expected) << testCase.what;
    }
}

// The first phone in list order wins and is reported by its name, not its id. Here that is an
// external camera that is a phone by name only, ahead of a real Continuity device.
TEST(ContinuityStatusTest, NamesTheFirstPhoneOrIsUnavailable) {
    const std::vector<CameraDevice> withPhones{camera("usb", CameraKind::external),
                                               camera("p1", CameraKind::external, "Kitchen iPad"),
                                               camera("p2", CameraKind::continuity, "Second")};
    EXPECT_EQ(ContinuityStatus::current(withPhones), ContinuityStatus::available("Kitchen iPad"));
    EXPECT_EQ(ContinuityStatus::current({camera("usb", CameraKind::external)}), ContinuityStatus::unavailable());
    EXPECT_EQ(ContinuityStatus::current({}), ContinuityStatus::unavailable());
    EXPECT_NE(ContinuityStatus::available("A"), ContinuityStatus::available("B"));
    // An available phone with an empty name still differs from no phone, so equality can't rest on
    // the name alone.
    EXPECT_NE(ContinuityStatus::available(""), ContinuityStatus::unavailable());
}

// Unlike the rule for device names, this text is matched with its exact case: "iPhone" is read
// back, "iphone" gives nullopt.
TEST(CameraSourceTest, RawValuesRoundTripAndUnknownTextIsRejected) {
    for (CameraSource source : {CameraSource::mac, CameraSource::iPhone})
        EXPECT_EQ(cameraSourceFromRaw(toRaw(source)), source);
    EXPECT_EQ(toRaw(CameraSource::iPhone), QStringLiteral("iPhone"));
    EXPECT_EQ(cameraSourceFromRaw("iphone"), std::nullopt);
    EXPECT_EQ(cameraSourceFromRaw(""), std::nullopt);
}

}  // namespace
