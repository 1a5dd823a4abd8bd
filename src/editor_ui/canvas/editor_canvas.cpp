/*
 * Shows either a clip or a photo preview and keeps its overlays in step with an EditorState. The
 * constructor builds one of two sets of widgets, the player with its view or the grid with the
 * dots; the pointers of the other set stay null, which the shared methods test for. Signals of the
 * state drive the small show methods, and these call placeOverlays because sizes and visibility
 * may have changed. A clip reaches the player only from the first show event on; after that, a
 * change of the cleaned file or of the listening choice loads it again.
 */
#include "editor_ui/canvas/editor_canvas.h"

#include "editor_ui/canvas/crop_grid.h"
#include "editor_ui/clip/graded_frame.h"
#include "editor_ui/editor_state.h"
#include "media/movies/movie_player.h"
#include "ui/controls/plate_label.h"
#include "ui/controls/thinking_dots.h"
#include "ui/controls/video_player_widget.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kProgressSteps = 1000;
// The message's distance from the canvas's foot, and from a clip's controls.
constexpr int kMessageLift = 16;
constexpr int kMessageGap = 8;

}  // namespace

EditorCanvas::EditorCanvas(EditorState& state, const GalleryItem& item, QWidget* parent)
    : QWidget(parent), state_(state), item_(item) {
    setObjectName(QStringLiteral("canvas"));
    // With this attribute Qt does not clear the background first, so paintEvent must fill the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    if (item_.isVideo) {
        player_ = new MoviePlayer(this);
        // The clip is seen as the copy will be: graded, filtered, cropped.
        playerView_ = new VideoPlayerWidget(
            *player_, [&state = state_](const QImage& frame) { return gradedFrame(frame, state.adjustments()); },
            this);
        auto* fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(playerView_);
        connect(&state_, &EditorState::cleanedURLChanged, this, [this] { loadChosenClip(); });
        connect(&state_, &EditorState::showOriginalChanged, this, [this] { loadChosenClip(); });
        // The view's frame function reads the adjustments from the state whenever it is called, so
        // a new recipe needs no new function, just a repaint.
        connect(&state_, &EditorState::adjustmentsChanged, playerView_, qOverload<>(&QWidget::update));
        for (auto changed : {&EditorState::trimStartChanged, &EditorState::trimEndChanged, &EditorState::durationChanged})
            connect(&state_, changed, this, [this] { keepPlaybackInsideTheTrim(); });
        // The signals tell of changes only, so a trim the state already holds is applied here by
        // hand.
        keepPlaybackInsideTheTrim();
        // The player's clock reads the clip's length as the trim does, from
        // the clip's own reading rather than the stream's guess.
        const auto showLength = [this] {
            playerView_->setLength(state_.duration() > 0 ? std::optional(state_.duration()) : std::nullopt);
        };
        connect(&state_, &EditorState::durationChanged, this, showLength);
        showLength();
    } else {
        grid_ = new CropGrid(this);
        dots_ = new ThinkingDots(5, 3, std::nullopt, tr("Working"), this);
        connect(&state_, &EditorState::previewChanged, this, [this] { showPreview(); });
        connect(&state_, &EditorState::aspectChanged, this, [this] { showPreview(); });
        connect(&state_, &EditorState::messageChanged, this, [this] { showPreview(); });
    }

    // The box of a running job.
    working_ = new QWidget(this);
    working_->setObjectName(QStringLiteral("workingBox"));
    working_->setAttribute(Qt::WA_StyledBackground);
    working_->setStyleSheet(QStringLiteral("#workingBox { background: rgba(0,0,0,0.8); border-radius: 12px; }"));
    auto* box = new QVBoxLayout(working_);
    box->setContentsMargins(18, 18, 18, 18);
    box->setSpacing(8);
    progressBar_ = new QProgressBar(working_);
    progressBar_->setRange(0, kProgressSteps);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedWidth(180);
    progressBar_->setFixedHeight(4);
    progressBar_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,0.18); border: none;"
                                               " border-radius: 2px; }"
                                               " QProgressBar::chunk { background: %1; border-radius: 2px; }")
                                    .arg(Palette::styleSheetColour(Palette::accent())));
    auto* label = new QLabel(tr("Working…"), working_);
    label->setFont(sizedFont(this, 11, QFont::Normal));
    setInk(label, Palette::dim().in(this));
    box->addWidget(progressBar_, 0, Qt::AlignHCenter);
    box->addWidget(label, 0, Qt::AlignHCenter);
    working_->hide();

    // The message capsule.
    message_ = new PlateLabel(
        {.fill = QColor(0, 0, 0, qRound(0.85 * 255)), .ink = Palette::chrome(), .padding = QMargins(12, 8, 12, 8)}, this);
    message_->setObjectName(QStringLiteral("editorMessage"));
    // A reason holding characters such as < is shown as written, not read as rich text.
    message_->setTextFormat(Qt::PlainText);
    message_->setFont(sizedFont(this, 11, QFont::Normal));
    message_->setAlignment(Qt::AlignCenter);
    // A reason can be longer than the canvas is wide: it wraps rather than
    // losing its ends.
    message_->setWordWrap(true);
    message_->hide();

    connect(&state_, &EditorState::isWorkingChanged, this, &EditorCanvas::showWorking);
    connect(&state_, &EditorState::progressChanged, this, [this](double progress) {
        progressBar_->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * kProgressSteps)));
    });
    connect(&state_, &EditorState::messageChanged, this, &EditorCanvas::showMessage);
    // Both calls reach placeOverlays, which uses working_ and message_ without a null test, so
    // they must come after both are built.
    showWorking(state_.isWorking());
    showMessage(state_.message());
    if (!item_.isVideo) showPreview();
}

EditorCanvas::~EditorCanvas() {
    // The player and its view are child objects that QWidget's destructor deletes later, so both
    // still exist here.
    if (player_) player_->clear();
}

QString EditorCanvas::chosenClip() const {
    if (state_.showOriginal()) return item_.url;
    return state_.cleanedURL().value_or(item_.url);
}

// On a canvas of 828 by 628 the room is 800 by 600. A picture of 1600 by 900 is scaled to 800 by
// 450 and, centred on (414, 314), starts at (14, 89). A picture smaller than the room is enlarged
// in the same way. A canvas of 28 or less in either direction leaves no room and gives an empty
// rectangle.
QRectF EditorCanvas::pictureRect() const {
    if (item_.isVideo || !state_.preview() || state_.preview()->isNull()) return {};
    const QRectF room = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    if (room.width() <= 0 || room.height() <= 0) return {};
    const QSizeF picture = state_.preview()->size();
    const QSizeF fitted = picture.scaled(room.size(), Qt::KeepAspectRatio);
    return {room.center().x() - fitted.width() / 2, room.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

void EditorCanvas::loadChosenClip() {
    // A photo has no player, and a clip's signals before the first show do nothing; showEvent
    // makes up for them by loading whatever is chosen by then.
    if (!player_ || !shownOnce_) return;
    const QString path = chosenClip();
    player_->pause();
    player_->load(path);
    Q_EMIT clipLoaded(path);
}

void EditorCanvas::keepPlaybackInsideTheTrim() {
    // Until the clip's length is known there is no trim to keep to.
    if (state_.duration() <= 0) {
        player_->setPlayRange(std::nullopt);
        return;
    }
    player_->setPlayRange(std::pair(state_.trimStart(), state_.trimEnd()));
}

void EditorCanvas::showPreview() {
    const bool hasPicture = state_.preview() && !state_.preview()->isNull();
    // Waiting for a picture, unless a sentence says why none is coming.
    dots_->setVisible(!hasPicture && !state_.message());
    grid_->setShown(hasPicture && state_.aspect() != AspectPreset::Kind::free);
    placeOverlays();
    update();
}

void EditorCanvas::showWorking(bool working) {
    working_->setVisible(working);
    if (working) working_->raise();
    placeOverlays();
}

void EditorCanvas::showMessage(const std::optional<QString>& message) {
    message_->setText(message.value_or(QString()));
    // Text and visibility are set before placeOverlays runs, because it skips a hidden message and
    // measures the text of a shown one.
    message_->setVisible(message.has_value());
    if (message) message_->raise();
    placeOverlays();
}

void EditorCanvas::placeOverlays() {
    const QRect area = rect();
    if (dots_) {
        const QSize dots = dots_->sizeHint();
        dots_->setGeometry(QRect(area.center() - QPoint(dots.width() / 2, dots.height() / 2), dots));
    }
    if (grid_) grid_->setGeometry(pictureRect().toRect());
    const QSize box = working_->sizeHint();
    working_->setGeometry(QRect(area.center() - QPoint(box.width() / 2, box.height() / 2), box));
    // isVisibleTo asks whether the message would show once the canvas does, so it is placed even
    // before the canvas is on screen.
    if (message_->isVisibleTo(this)) {
        // As wide as the sentence on one line, at most the canvas less a
        // margin; as tall as its lines at that width.
        const QMargins padding = message_->contentsMargins();
        const int oneLine = message_->fontMetrics().horizontalAdvance(message_->text()) + padding.left() +
                            padding.right() + 2 * message_->margin() + 1;
        // On a canvas 300 wide, a sentence needing 420 gets 268 and wraps, while one needing 150
        // keeps 150. The inner max keeps a canvas narrower than 32 from giving a negative width.
        const int width = std::min(oneLine, std::max(0, area.width() - 32));
        const QSize size(width, message_->heightForWidth(width));
        // A clip's player keeps its controls along the foot: the message
        // stands above them, so the seek bar stays in sight and in reach.
        int foot = area.bottom() + 1 - kMessageLift;
        // On a canvas 600 high the foot starts at 584; controls whose top is at 540 raise it to
        // 532, and the message ends there.
        if (playerView_) foot = std::min(foot, playerView_->controlBar()->mapTo(this, QPoint(0, 0)).y() - kMessageGap);
        message_->setGeometry(QRect(QPoint(area.center().x() - size.width() / 2, foot - size.height()), size));
    }
}

void EditorCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRectF picture = pictureRect();
    // For a clip the rectangle is empty, so only the black is painted. A rectangle that is not
    // empty also means that a preview exists, which the dereference below relies on.
    if (picture.isEmpty()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture, *state_.preview());
}

void EditorCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void EditorCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeOverlays();
    if (!shownOnce_) {
        // Set before the call, since loadChosenClip returns early without it. Later show events
        // find it set and do not load the clip again.
        shownOnce_ = true;
        loadChosenClip();
    }
}
