/*
 * Sorts cameras into phones and others, orders them, and picks the one to start with. The phone
 * test underlies both the ranking and the source filter, so changing it shifts all of these. The
 * functions keep no state and work on lists the caller supplies.
 */
#include "camera/devices/camera_selection.h"

#include <algorithm>
#include <iterator>

namespace CameraSelection {

namespace {

bool beginsWord(const QString& name, qsizetype position) {
    if (position == 0) return true;
    return !name.at(position - 1).isLetterOrNumber();
}

// Expects a lower-case name and word. A match inside a longer word is skipped and the search goes
// on, so "myiphone iphone" matches at its second occurrence; the end of the word is not checked,
// so "iphone15" matches too.
bool containsWordStart(const QString& lowerName, const QString& word) {
    qsizetype from = 0;
    while (true) {
        const qsizetype position = lowerName.indexOf(word, from);
        if (position < 0) return false;
        if (beginsWord(lowerName, position)) return true;
        from = position + word.size();
    }
}

}  // namespace

bool isIPhoneName(const QString& name) {
    const QString lower = name.toLower();
    return containsWordStart(lower, QStringLiteral("iphone")) || containsWordStart(lower, QStringLiteral("ipad"));
}

bool isIPhone(const CameraDevice& camera) {
    return camera.kind == CameraKind::continuity || isIPhoneName(camera.localizedName);
}

// Lower ranks sort first. The phone test precedes the switch, so an external camera named "iPhone"
// gets 3, not 0.
int rank(const CameraDevice& camera) {
    if (isIPhone(camera)) return 3;
    switch (camera.kind) {
    case CameraKind::external: return 0;
    case CameraKind::builtInWideAngle: return 1;
    case CameraKind::continuity:
    case CameraKind::deskView: return 2;
    }
    return 2;
}

std::vector<CameraDevice> ranked(std::vector<CameraDevice> cameras) {
    // Stability keeps cameras of equal rank in their incoming order.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const CameraDevice& left, const CameraDevice& right) { return rank(left) < rank(right); });
    return cameras;
}

std::vector<CameraDevice> matching(const std::vector<CameraDevice>& cameras, CameraSource source) {
    const bool wantPhone = source == CameraSource::iPhone;
    std::vector<CameraDevice> result;
    std::copy_if(cameras.begin(), cameras.end(), std::back_inserter(result),
                 [wantPhone](const CameraDevice& camera) { return isIPhone(camera) == wantPhone; });
    return result;
}

// The preferred camera wins only if it belongs to the requested source; otherwise the first of
// that source is taken. List order decides here, since nothing is ranked inside.
std::optional<CameraDevice> chooseForStart(const std::vector<CameraDevice>& cameras, CameraSource source,
                                           const QString& preferredID) {
    const std::vector<CameraDevice> ofSource = matching(cameras, source);
    const auto preferred = std::find_if(ofSource.begin(), ofSource.end(),
                                        [&](const CameraDevice& camera) { return camera.uniqueID == preferredID; });
    if (preferred != ofSource.end()) return *preferred;
    if (!ofSource.empty()) return ofSource.front();
    // Reached only when the source has no camera. This finds something only for a phone request;
    // otherwise all cameras present are phones and the first one is used.
    const auto notPhone =
        std::find_if(cameras.begin(), cameras.end(), [](const CameraDevice& camera) { return !isIPhone(camera); });
    if (notPhone != cameras.end()) return *notPhone;
    if (!cameras.empty()) return cameras.front();
    return std::nullopt;
}

bool contains(const std::vector<CameraDevice>& cameras, const QString& uniqueID) {
    return std::any_of(cameras.begin(), cameras.end(),
                       [&](const CameraDevice& camera) { return camera.uniqueID == uniqueID; });
}

}  // namespace CameraSelection
