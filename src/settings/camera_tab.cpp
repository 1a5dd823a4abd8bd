/*
 * Builds a settings page of four stacked groups and keeps what they show in step with the models.
 * Controls read and write a model through pairs of closures, so the page holds no copy of a
 * setting. The rows made here are gathered in rows_, and one closure, run on the models' change
 * signals, refreshes them and rewrites the frame-rate footnote. The group builders must run before
 * those signals are connected, since they fill rows_ and modesNote_.
 */
#include "settings/camera_tab.h"

#include "camera/stream/capture_core.h"
#include "core/capture_file_naming.h"
#include "core/orlune_state.h"
#include "settings/capture_section.h"
#include "settings/settings_row.h"
#include "settings/settings_group.h"
#include "ui/controls/reveal_note.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

CameraTab::CameraTab(const Models& models, FolderShower showFolder, QWidget* parent)
    : QWidget(parent), models_(models), showFolder_(std::move(showFolder)) {
    setObjectName(QStringLiteral("cameraTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SettingsGroup::kColumnSpacing);
    // This panel listens to the models itself, so its rows are not in rows_ and row() does not
    // search them.
    layout->addWidget(SettingsGroup::section(
        tr("Capture"), new CaptureSection(models_.state, models_.preferences), this));
    layout->addWidget(mirrorGroup());
    layout->addWidget(modeGroup());
    layout->addWidget(storageGroup());

    const auto refresh = [this] {
        for (SettingsRow* row : rows_) row->refresh();
        modesNote_->setText(modesFootnote(models_.capture.capabilities().maxFrameRate));
    };
    OrluneState& state = models_.state;
    // A braced list of signals needs one common pointer type, so signals can share a loop only
    // where their signatures agree.
    for (auto signal : {&OrluneState::mirrorPreviewChanged, &OrluneState::mirrorCapturesChanged})
        connect(&state, signal, this, refresh);
    for (auto signal : {&OrluneState::timeLapseStrideChanged, &OrluneState::sloMoFactorChanged})
        connect(&state, signal, this, refresh);
    connect(&models_.capture, &CaptureCore::capabilitiesChanged, this, refresh);
    connect(&models_.library, &PhotoLibrary::destinationChanged, this, refresh);
}

QString CameraTab::modeLabel(qint64 value) { return QString::number(value) + QChar(0x00D7); }

qint64 CameraTab::wholeFrameRate(double framesPerSecond) {
    // Ruled out first because converting NaN or an infinity to an integer is undefined. A rate of
    // 29.97 gives 29; 0.5 passes this test but also ends at 0.
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0) return 0;
    return static_cast<qint64>(std::trunc(framesPerSecond));
}

QString CameraTab::modesFootnote(double framesPerSecond) {
    // Before the camera has run its rate is not known: a dash, never "0 fps".
    const qint64 whole = wholeFrameRate(framesPerSecond);
    // Testing the whole part, not the rate, sends anything under 1 fps to the dash too; 59.94
    // reads as "59 fps".
    return tr("Slo-Mo synthesises in-between frames because this camera captures at %1 fps. Higher factors "
              "invent more frames, so motion may soften.")
        .arg(whole > 0 ? QString::number(whole) : QStringLiteral("\u2014"));
}

QString CameraTab::savesTo(const PhotoLibrary::Destination& destination) {
    // With no default case, a compiler can warn when a new kind is not handled here. The unknown
    // kind leaves the switch and gets the dash.
    switch (destination.kind()) {
    case PhotoLibrary::Destination::Kind::folder: return destination.folderPath();
    case PhotoLibrary::Destination::Kind::photosLibrary: return QStringLiteral("Photos \u203A Tamsel");
    case PhotoLibrary::Destination::Kind::unknown: break;
    }
    return QStringLiteral("\u2014");
}

QString CameraTab::captureFolder(const PhotoLibrary::Destination& destination) {
    // A folder destination names its own path. For the photo library, or while the kind is
    // unknown, the general captures folder is the answer.
    if (destination.kind() == PhotoLibrary::Destination::Kind::folder) return destination.folderPath();
    return CaptureFileNaming::outputDirectory();
}

SettingsRow* CameraTab::row(const QString& title) const { return SettingsRow::named(rows_, title); }

QWidget* CameraTab::mirrorGroup() {
    // The closures below keep this pointer as long as the rows live, so the state has to outlive
    // them.
    OrluneState* s = &models_.state;
    SettingsRow* preview = SettingsRow::toggle(
        tr("Mirror preview"), tr("Moving left moves your image left"),
        {[s] { return s->mirrorPreview(); }, [s](const bool& on) { s->setMirrorPreview(on); }});
    SettingsRow* captures = SettingsRow::toggle(
        tr("Mirror saved files"), tr("Off keeps text readable in captures"),
        {[s] { return s->mirrorCaptures(); }, [s](const bool& on) { s->setMirrorCaptures(on); }});
    rows_ << preview << captures;
    QWidget* group = SettingsGroup::section(
        tr("Mirroring"), SettingsRow::column({preview, SettingsRow::divider(), captures}), this);
    group->layout()->addWidget(SettingsGroup::footnote(
        tr("These are separate on purpose. A mirrored preview feels natural while you frame a shot, but a "
           "mirrored photo has backwards text in it."),
        group));
    return group;
}

QWidget* CameraTab::modeGroup() {
    OrluneState* s = &models_.state;
    SettingsRow* stride = SettingsRow::segmentedInt(
        tr("Time Lapse speed"),
        {[s] { return s->timeLapseStride(); }, [s](const qint64& value) { s->setTimeLapseStride(value); }},
        {kTimeLapseStrides.begin(), kTimeLapseStrides.end()}, &CameraTab::modeLabel);
    SettingsRow* factor = SettingsRow::segmentedInt(
        tr("Slo-Mo factor"), {[s] { return s->sloMoFactor(); }, [s](const qint64& value) { s->setSloMoFactor(value); }},
        {kSloMoFactors.begin(), kSloMoFactors.end()}, &CameraTab::modeLabel);
    rows_ << stride << factor;
    QWidget* group =
        SettingsGroup::section(tr("Modes"), SettingsRow::column({stride, SettingsRow::divider(), factor}), this);
    // Kept in a member because the refresh closure rewrites this label. If the camera has not
    // reported a rate yet, the first text shows the dash.
    modesNote_ = SettingsGroup::footnote(modesFootnote(models_.capture.capabilities().maxFrameRate), group);
    group->layout()->addWidget(modesNote_);
    return group;
}

QWidget* CameraTab::storageGroup() {
    PhotoLibrary* library = &models_.library;
    SettingsRow* savesToRow = SettingsRow::info(tr("Saves to"), [library] { return savesTo(library->destination()); });
    // Made before the button because the press handler captures it; it has no parent until the
    // group's layout takes it in below.
    auto* note = new RevealNote;
    note->setContentsMargins(4, 0, 4, 0);
    SettingsRow* reveal = SettingsRow::button(tr("Show captures folder"), [this, note] {
        // Under the button: that the folder is opening, and where it is when nothing opens it.
        const QString folder = captureFolder(models_.library.destination());
        // The folder is worked out at the press, so it follows the destination of that moment. The
        // note gets the pending answer and the path together, as the answer may come later.
        note->follow(showFolder_(folder), folder);
    });
    rows_ << savesToRow << reveal;
    QWidget* group = SettingsGroup::section(
        tr("Storage"), SettingsRow::column({savesToRow, SettingsRow::divider(), reveal}), this);
    group->layout()->addWidget(note);
    group->layout()->addWidget(SettingsGroup::footnote(
        tr("Captures go to the Tamsel album of Orlune's photo library once you allow it, and otherwise to the "
           "Tamsel folder in Pictures. Other people on this computer keep their own, and this app cannot read "
           "them."),
        group));
    return group;
}
