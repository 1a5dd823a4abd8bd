/*
 * Builds the tray panel's widgets once, then rewrites their texts, pictures and visibility as the
 * models change. build() has to run before the first refresh(), which writes through the widget
 * pointers that build() stores. Clicks go out to MenuBarActions; what they change comes back as
 * model signals, each tied to refresh() or to one of the narrower functions for header, clock,
 * gallery and mode. The panel's paintEvent() draws the sheet and the statistics plate behind the
 * child widgets. The reading functions at the end report what the widgets currently show.
 */
#include "menubar/menu_bar_panel.h"

#include "camera/stream/capture_core.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "library/gallery.h"
#include "menubar/menu_bar_actions.h"
#include "menubar/menu_bar_countdown.h"
#include "menubar/menu_row.h"
#include "menubar/mode_chip.h"
#include "menubar/runner_glyphs.h"
#include "screen/screen_recorder.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"
#include "ui/controls/thumbnail.h"
#include "updates/update_check.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

constexpr int kInset = 8;
// The same radius as the window's cornerRadius in MenuBarController::togglePanel(); the two should
// change together.
constexpr double kCorner = 13;
constexpr QSize kThumbnail{34, 26};

QLabel* textLabel(QWidget* parent, double pixels, QFont::Weight weight, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setFont(sizedFont(parent, pixels, weight));
    setInk(label, colour);
    // Presses pass through the text to the widget under it, so a click on a label inside a row
    // still clicks the row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* hairline(QWidget* parent) {
    auto* rule = new QWidget(parent);
    rule->setFixedHeight(1);
    // The line is nothing but its filled background. Its colour is worked out once, for the parent
    // it is made in.
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, Palette::hairline().in(parent));
    rule->setPalette(palette);
    return rule;
}

}  // namespace

// ---- Texts ----

QString MenuBarPanel::relative(const QDateTime& date, const QDateTime& now) {
    // Whole units, cut off and not rounded: 90 s gives "1m ago", 7199 s "1h ago" and 172799 s "1d
    // ago". A date later than `now` gives a negative count and so reads "just now".
    const qint64 s = date.secsTo(now);
    if (s < 60) return tr("just now");
    if (s < 3600) return QStringLiteral("%1m ago").arg(s / 60);
    if (s < 86400) return QStringLiteral("%1h ago").arg(s / 3600);
    return QStringLiteral("%1d ago").arg(s / 86400);
}

QString MenuBarPanel::clock(double elapsed) {
    // Fractions are cut off and minutes do not roll over into hours: 125.9 gives "2:05" and 3725
    // gives "62:05".
    const qint64 whole = qint64(elapsed);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// A timer that is off (0) still gives the timed row a countdown, of 5 seconds; a setting of 10
// gives 10.
int MenuBarPanel::timedSeconds(qint64 timerSeconds) { return timerSeconds >= 1 ? int(timerSeconds) : 5; }

QString MenuBarPanel::timerLabel(qint64 timerSeconds) {
    return QStringLiteral("%1s").arg(timedSeconds(timerSeconds));
}

QString MenuBarPanel::statusLine(int countdownRemaining, bool recording, CaptureStatus::Kind camera,
                                 bool cameraConnected) {
    // The first match wins: a countdown hides a recording, and a recording hides the state of the
    // camera.
    if (countdownRemaining >= 1) return tr("Counting down…");
    if (recording) return tr("Recording the screen");
    if (camera == CaptureStatus::Kind::running) return tr("Camera ready");
    if (camera == CaptureStatus::Kind::searching) return tr("Looking for a camera…");
    // A camera that is only switched off is there all the same.
    if (camera == CaptureStatus::Kind::idle && cameraConnected) return tr("Camera off");
    // Left for an idle camera with no device, and for a camera that is missing, denied or failed.
    return tr("No camera");
}

// ---- Building ----

MenuBarPanel::MenuBarPanel(const MenuBarModels& models, MenuBarActions& actions, QWidget* parent)
    : QWidget(parent), models_(models), actions_(actions) {
    // With the width fixed, the adjustSize() in MenuBarController::togglePanel() has only the
    // height to find.
    setFixedWidth(kWidth);
    // Keeps the area outside the rounded corners clear, as paintEvent() fills only the rounded
    // shape.
    setAttribute(Qt::WA_TranslucentBackground);
    build();
    refresh();

    // The models live longer than the panel, which is made anew at each opening; with `this` as
    // context the connections end with the panel.
    connect(&models_.recorder, &ScreenRecorder::isRecordingChanged, this, [this] { refresh(); });
    // A change of the elapsed time rewrites only the clock, so the header's mark is not painted
    // again for it.
    connect(&models_.recorder, &ScreenRecorder::elapsedChanged, this, [this] { refreshClock(); });
    connect(&models_.capture, &CaptureCore::statusChanged, this, [this] { refreshHeader(); });
    // The devices matter to the header because an idle camera reads "Camera off" or "No camera"
    // depending on whether one is expected.
    connect(&models_.capture, &CaptureCore::availableDevicesChanged, this, [this] { refreshHeader(); });
    connect(&models_.countdown, &MenuBarCountdown::remainingChanged, this, [this] { refreshHeader(); });
    connect(&models_.gallery, &Gallery::itemsChanged, this, [this] { refreshGallery(); });
    connect(&models_.updates, &UpdateCheck::availableChanged, this, [this] { refresh(); });
    connect(&models_.state, &OrluneState::timerSecondsChanged, this, [this] { refresh(); });
    connect(&models_.state, &OrluneState::modeChanged, this, [this] { refreshMode(); });
    connect(&actions_, &MenuBarActions::recordingBusyChanged, this, [this] { refresh(); });
}

MenuBarPanel::~MenuBarPanel() = default;

void MenuBarPanel::build() {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kInset, kInset, kInset, kInset);
    column_->setSpacing(0);

    column_->addWidget(header());
    column_->addWidget(stats());

    auto* photo = addRow(QStringLiteral("camera.fill"), tr("Take a photo"),
                         tr("Take a photo now, starting the camera if it is off"));
    // Zero seconds: taken without a countdown.
    connect(photo, &QAbstractButton::clicked, this, [this] { actions_.takePhoto(0); });
    // Title and tooltip stay blank here and in the recording row; refresh() fills them in, as they
    // depend on the timer and the recorder.
    timed_ = addRow(QStringLiteral("timer"), QString(), QString());
    // The setting is read at the click, not when the row is built, so the countdown follows the
    // latest choice.
    connect(timed_, &QAbstractButton::clicked, this,
            [this] { actions_.takePhoto(timedSeconds(models_.state.timerSeconds())); });
    record_ = addRow(QStringLiteral("record.circle"), QString(), QString());
    connect(record_, &QAbstractButton::clicked, this, [this] { actions_.toggleRecording(); });
    addGroup({photo, timed_, record_});

    addCaption(tr("Capture"));
    struct Shot {
        const char* symbol;
        QString title;
        QString help;
        Screenshot::Shape shape;
    };
    const Shot shots[] = {
        {"viewfinder", tr("Capture a region"), tr("Drag out a rectangle to capture"), Screenshot::Shape::region},
        {"macwindow", tr("Capture one window"), tr("Capture the window in front"), Screenshot::Shape::window},
        {"rectangle.dashed", tr("Capture the screen"), tr("Capture the whole display"), Screenshot::Shape::display},
    };
    std::vector<QWidget*> shotRows;
    for (const Shot& shot : shots) {
        MenuRow* row = addRow(QLatin1String(shot.symbol), shot.title, shot.help);
        // The shape is copied into the slot, because `shots` is gone once build() returns.
        connect(row, &QAbstractButton::clicked, this, [this, shape = shot.shape] { actions_.takeShot(shape); });
        shotRows.push_back(row);
    }
    addGroup(shotRows);

    addCaption(tr("Mode"));
    auto* strip = new QWidget(this);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(7, 0, 7, 0);
    stripLayout->setSpacing(4);
    for (size_t i = 0; i < kAllCaptureModes.size(); ++i) {
        auto* chip = new ModeChip(kAllCaptureModes[i], strip);
        connect(chip, &QAbstractButton::clicked, this, [this, mode = kAllCaptureModes[i]] { actions_.selectMode(mode); });
        // Kept at the index of its mode, so modes_ needs a place for every entry of
        // kAllCaptureModes; refreshMode() goes through them all.
        modes_[i] = chip;
        stripLayout->addWidget(chip);
    }
    // Takes up the spare width, so the chips stay together at the left.
    stripLayout->addStretch(1);
    column_->addWidget(strip);

    // The newest capture.
    lastShot_ = new MenuRow(this);
    lastShot_->content()->setContentsMargins(6, 5, 6, 5);
    lastShot_->content()->setSpacing(8);
    placeholder_ = new QLabel(lastShot_);
    placeholder_->setFixedSize(kThumbnail);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The first slot of the row is for the picture. refreshGallery() shows either this label there
    // or a Thumbnail put in front of it.
    lastShot_->content()->addWidget(placeholder_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    lastTitle_ = textLabel(lastShot_, 11, QFont::Medium, Palette::chrome().in(this));
    lastAge_ = textLabel(lastShot_, 9.5, QFont::Normal, Palette::dim().in(this));
    texts->addWidget(lastTitle_);
    texts->addWidget(lastAge_);
    lastShot_->content()->addLayout(texts, 1);
    auto* arrow = new QLabel(lastShot_);
    arrow->setPixmap(SymbolIcons::tinted(QStringLiteral("arrow.up.forward.app"), QSize(11, 11),
                                         Palette::dim().in(this), devicePixelRatioF()));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    lastShot_->content()->addWidget(arrow);
    connect(lastShot_, &QAbstractButton::clicked, this, [this] {
        // newest_ is empty while the gallery is, so there may be nothing to reveal.
        if (newest_) actions_.reveal(newest_->url);
    });
    // Put together by hand instead of through addGroup(), because refreshGallery() hides the row
    // along with its line when there are no captures. The row is not entered in rows_ either, so
    // row() does not find it.
    lastGroup_ = new QWidget(this);
    {
        auto* layout = new QVBoxLayout(lastGroup_);
        layout->setContentsMargins(0, 5, 0, 0);
        layout->setSpacing(5);
        layout->addWidget(hairline(lastGroup_));
        lastShot_->setParent(lastGroup_);
        layout->addWidget(lastShot_);
    }
    column_->addWidget(lastGroup_);

    MenuRow* open = addRow(QStringLiteral("macwindow"), tr("Open Orlune"), tr("Bring the window forward"));
    connect(open, &QAbstractButton::clicked, this, [this] { actions_.activate(); });
    MenuRow* settings =
        addRow(QStringLiteral("gearshape.fill"), tr("Settings…"), tr("Open Orlune on its Settings tab"));
    connect(settings, &QAbstractButton::clicked, this, [this] { actions_.openSettings(); });
    update_ = addRow(QStringLiteral("arrow.down.circle.fill"), tr("Update available"), tr("Update available"));
    // Sets the accent colour while keeping symbol and title. The row is always built; refresh()
    // shows it only while an update is available.
    update_->setRow(update_->symbol(), update_->title(), Palette::accent());
    connect(update_, &QAbstractButton::clicked, this, [this] { actions_.activate(); });
    addGroup({open, settings, update_});

    MenuRow* quit = addRow(QStringLiteral("power"), tr("Quit Orlune"), tr("Quit, removing the tray icon"));
    connect(quit, &QAbstractButton::clicked, this, [this] { actions_.quit(); });
    addGroup({quit});
}

QWidget* MenuBarPanel::header() {
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(7, 2, 7, 7);
    layout->setSpacing(9);
    mark_ = new QLabel(box);
    mark_->setFixedSize(30, 30);
    // The effect dims the whole mark, so the pulse needs no repainting of the picture itself.
    // setGraphicsEffect() hands its ownership to the label.
    pulse_ = new QGraphicsOpacityEffect(mark_);
    pulse_->setOpacity(1.0);
    mark_->setGraphicsEffect(pulse_);
    pulseAnimation_ = new QPropertyAnimation(pulse_, "opacity", this);
    pulseAnimation_->setDuration(1000);
    // One round lasts 1000 ms: full at the start, 0.35 at 500 ms, full again at the end. Equal
    // ends let the rounds join without a jump, and the loop count of -1 repeats them until stop().
    pulseAnimation_->setKeyValueAt(0, 1.0);
    pulseAnimation_->setKeyValueAt(0.5, 0.35);
    pulseAnimation_->setKeyValueAt(1, 1.0);
    pulseAnimation_->setLoopCount(-1);
    layout->addWidget(mark_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = textLabel(box, 12.5, QFont::DemiBold, Palette::chrome().in(this));
    title->setText(tr("Orlune"));
    status_ = textLabel(box, 10, QFont::Normal, Palette::dim().in(this));
    texts->addWidget(title);
    texts->addWidget(status_);
    layout->addLayout(texts);
    layout->addStretch(1);
    clock_ = textLabel(box, 11, QFont::Medium, Palette::recording());
    // Digits of equal width keep the clock from shifting as it counts. The style hint asks for a
    // fixed-width substitute when the named family is not found.
    QFont mono = clock_->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    clock_->setFont(mono);
    layout->addWidget(clock_);
    return box;
}

QWidget* MenuBarPanel::stats() {
    auto* plate = new QWidget(this);
    // paintEvent() finds the plate by this name, so the two have to be changed together.
    plate->setObjectName(QStringLiteral("statsPlate"));
    auto* layout = new QHBoxLayout(plate);
    layout->setContentsMargins(6, 7, 6, 7);
    layout->setSpacing(0);
    // Takes the label pointer by reference, so each call stores the new value label in the member
    // it is given. Both columns get a stretch of 1 and share the width evenly.
    auto cell = [&](QLabel*& value, const QString& caption) {
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        value = textLabel(plate, 13, QFont::DemiBold, Palette::chrome().in(this));
        value->setAlignment(Qt::AlignCenter);
        auto* under = textLabel(plate, 8, QFont::Bold, Palette::dim().in(this));
        under->setFont(captionFont(plate, 8, QFont::Bold, 0.5));
        under->setText(caption.toUpper());
        under->setAlignment(Qt::AlignCenter);
        column->addWidget(value);
        column->addWidget(under);
        layout->addLayout(column, 1);
    };
    cell(count_, tr("captures"));
    auto* divider = new QWidget(plate);
    divider->setFixedSize(1, 18);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, Palette::hairline().in(this));
    divider->setPalette(palette);
    layout->addSpacing(10);
    layout->addWidget(divider);
    layout->addSpacing(10);
    cell(last_, tr("last shot"));
    // The plate is painted by the panel (see paintEvent).
    return plate;
}

// The row is not in a layout yet; the caller has to pass it to addGroup(). It is also entered in
// rows_, where row() looks it up by symbol.
MenuRow* MenuBarPanel::addRow(const QString& symbol, const QString& title, const QString& help) {
    auto* row = new MenuRow(symbol, title, this);
    row->setToolTip(help);
    rows_.push_back(row);
    return row;
}

// Moves the rows into a box of their own below a thin line. They keep the order in which they are
// given, and the box goes to the end of the column, so the order of calls in build() is the order
// on screen.
void MenuBarPanel::addGroup(const std::vector<QWidget*>& rows) {
    auto* group = new QWidget(this);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 5, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(hairline(group));
    layout->addSpacing(4);
    for (QWidget* row : rows) {
        row->setParent(group);
        layout->addWidget(row);
    }
    column_->addWidget(group);
}

void MenuBarPanel::addCaption(const QString& title) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(6);
    layout->addWidget(hairline(box));
    auto* caption = textLabel(box, 8.5, QFont::Bold, Palette::dim().in(this));
    // Replaces the font set by textLabel() with the caption font; the statistics captions do the
    // same.
    caption->setFont(captionFont(box, 8.5, QFont::Bold, 0.7));
    caption->setText(title.toUpper());
    caption->setContentsMargins(7, 0, 7, 0);
    layout->addWidget(caption);
    column_->addWidget(box);
}

// ---- Following the models ----

void MenuBarPanel::refresh() {
    // The row's text goes through timerLabel() and its click through timedSeconds(), so both show
    // and use the same number: a timer of 0 reads "Photo in 5s" and counts 5.
    const qint64 timer = models_.state.timerSeconds();
    const QString seconds = timerLabel(timer);
    timed_->setRow(QStringLiteral("timer"), tr("Photo in %1").arg(seconds));
    timed_->setToolTip(tr("Count down %1, then take a photo").arg(seconds));
    // One row serves for both starting and stopping; its click calls toggleRecording() in either
    // state, and only its look changes here.
    if (models_.recorder.isRecording()) {
        record_->setRow(QStringLiteral("stop.circle.fill"), tr("Stop recording"), Palette::recording());
        record_->setToolTip(tr("Stop recording and save the clip"));
    } else {
        record_->setRow(QStringLiteral("record.circle"), tr("Record this screen"));
        record_->setToolTip(tr("Record the screen your pointer is on"));
    }
    update_->setVisible(models_.updates.available().has_value());
    // The narrower functions run from here too, so a single refresh() brings the whole panel up to
    // date, as the constructor needs before the first showing.
    refreshHeader();
    refreshClock();
    refreshGallery();
    refreshMode();
}

void MenuBarPanel::refreshHeader() {
    const bool recording = models_.recorder.isRecording();
    const CaptureStatus::Kind camera = models_.capture.status().kind();
    status_->setText(
        statusLine(models_.countdown.remaining(), recording, camera, models_.capture.expectedDevice().has_value()));

    // Recording outranks a running camera, as in statusLine(); every other state is dim.
    const QColor tint = recording                                ? Palette::recording()
                        : camera == CaptureStatus::Kind::running ? Palette::accent()
                                                                 : Palette::dim().in(this);
    const double ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 60 × 60 pixels, while the drawing below still works in 30 × 30. Without the ratio set on it,
    // the picture would come out at half size in a corner.
    QPixmap mark(QSize(30, 30) * ratio);
    mark.setDevicePixelRatio(ratio);
    mark.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor faint = tint;
        faint.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faint);
        painter.drawEllipse(QRectF(0, 0, 30, 30));
        if (recording) {
            // Centred: (30 - 14) / 2 = 8.
            painter.drawPixmap(QPointF(8, 8),
                               SymbolIcons::tinted(QStringLiteral("record.circle.fill"), QSize(14, 14), tint, ratio));
        } else {
            // The runner's first frame, right-facing, in the mark's colour.
            const MenuBarIcon figure = models_.preferences.menuBarIcon();
            const QImage frame =
                RunnerGlyphs::compose(figure, 0, false, false, tint, tint, ratio);
            // When no figure could be composed, the mark is just the faint disc.
            if (!frame.isNull()) {
                const QSizeF size = QSizeF(frame.size()) / ratio;
                // Fits the figure into 17 × 15 with its proportions kept. A frame of 34 × 20 gives
                // min(0.5, 0.75) = 0.5, so it is drawn at 17 × 10 with its corner at (6.5, 10). A
                // small frame is enlarged by the same rule.
                const double scale = std::min(17.0 / size.width(), 15.0 / size.height());
                const QSizeF shown = size * scale;
                painter.drawImage(QRectF(QPointF((30 - shown.width()) / 2, (30 - shown.height()) / 2), shown), frame);
            }
        }
    }
    mark_->setPixmap(mark);
    if (recording && pulseAnimation_->state() != QAbstractAnimation::Running) {
        pulseAnimation_->start();
    } else if (!recording && pulseAnimation_->state() == QAbstractAnimation::Running) {
        pulseAnimation_->stop();
        // Stopping leaves the opacity wherever the round was, perhaps at 0.35, so it is set back
        // to full.
        pulse_->setOpacity(1.0);
    }
}

void MenuBarPanel::refreshClock() {
    const bool recording = models_.recorder.isRecording();
    // The old text stays in the hidden label, which is why clockText() checks the visibility
    // first.
    clock_->setVisible(recording);
    if (recording) clock_->setText(clock(models_.recorder.elapsed()));
}

void MenuBarPanel::refreshGallery() {
    const QList<GalleryItem>& items = models_.gallery.items();
    count_->setText(QString::number(items.size()));
    const QDateTime now = QDateTime::currentDateTime();
    if (items.isEmpty()) {
        last_->setText(QStringLiteral("—"));
        // Forgotten along with the hidden group, so the next capture is taken as new and gets its
        // title and picture set.
        newest_.reset();
        lastGroup_->hide();
        return;
    }
    // The front item is taken as the newest, so this relies on the gallery's order.
    const GalleryItem& first = items.front();
    // Both ages are written before the early return below, because they grow even while the newest
    // item stays the same.
    last_->setText(relative(first.created, now));
    lastAge_->setText(relative(first.created, now));
    lastGroup_->show();
    if (newest_ == first) return;
    // The picture changes only with the newest item, not at every refresh.
    newest_ = first;
    lastTitle_->setText(first.isVideo ? tr("Last recording") : tr("Last photo"));
    // The old picture is deleted first, which also takes it out of the row's layout; a movie
    // leaves thumbnail_ empty.
    thumbnail_.reset();
    if (first.isVideo) {
        // A movie has no picture of its own here: a plate with its symbol.
        const double ratio = devicePixelRatioF();
        QPixmap plate(kThumbnail * ratio);
        plate.setDevicePixelRatio(ratio);
        plate.fill(Qt::transparent);
        {
            QPainter painter(&plate);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(kThumbnail)), 5, 5);
            painter.fillPath(shape, Palette::recess().in(this));
            const QPixmap symbol =
                SymbolIcons::tinted(QStringLiteral("video.fill"), QSize(11, 11), Palette::dim().in(this), ratio);
            // Centred in the 34 × 26 plate, at (11.5, 7.5).
            painter.drawPixmap(QPointF((kThumbnail.width() - 11) / 2.0, (kThumbnail.height() - 11) / 2.0), symbol);
        }
        placeholder_->show();
        placeholder_->setPixmap(plate);
    } else {
        // A hidden widget takes no room in the layout, so the thumbnail stands exactly where the
        // placeholder would.
        placeholder_->hide();
        // Owned by thumbnail_ although it has a parent as well. Whenever the pointer deletes it,
        // the widget removes itself from its parent, so it is not deleted twice.
        thumbnail_ = std::make_unique<Thumbnail>(first, models_.thumbnails, true, lastShot_);
        thumbnail_->setFixedSize(kThumbnail);
        thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
        lastShot_->content()->insertWidget(0, thumbnail_.get());
    }
}

void MenuBarPanel::refreshMode() {
    // Every chip is set, not just the new one, so the chip of the mode before loses its mark.
    for (ModeChip* chip : modes_) chip->setSelected(chip->mode() == models_.state.mode());
}

// ---- Reading back ----

MenuRow* MenuBarPanel::row(const QString& symbol) const {
    // The first row added wins when two share a symbol: "macwindow" finds the window capture row,
    // not the one that opens the application. An unknown symbol gives null.
    for (MenuRow* row : rows_) {
        if (row->symbol() == symbol) return row;
    }
    return nullptr;
}

QString MenuBarPanel::statusText() const { return status_->text(); }
// isVisibleTo() tells whether the clock would show if the panel did, so the answer is right even
// before the panel is on screen. updateRowShown() asks the same way.
QString MenuBarPanel::clockText() const { return clock_->isVisibleTo(this) ? clock_->text() : QString(); }
QString MenuBarPanel::countText() const { return count_->text(); }
QString MenuBarPanel::lastShotText() const { return last_->text(); }
bool MenuBarPanel::updateRowShown() const { return update_->isVisibleTo(this); }
bool MenuBarPanel::pulsing() const { return pulseAnimation_->state() == QAbstractAnimation::Running; }

void MenuBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half the 0.7 pen width, so the outline falls wholly inside the widget and is not
    // cut off at its edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35), kCorner, kCorner);
    painter.fillPath(shape, Palette::sheet().in(this));
    painter.setPen(QPen(Palette::hairline().in(this), 0.7));
    painter.drawPath(shape);
    // The statistics plate.
    if (const QWidget* plate = findChild<QWidget*>(QStringLiteral("statsPlate"))) {
        QPainterPath recess;
        // geometry() is relative to the plate's parent. It fits this painter only because stats()
        // makes the plate a direct child of the panel.
        recess.addRoundedRect(QRectF(plate->geometry()), 7, 7);
        painter.fillPath(recess, Palette::recess().in(this));
    }
}
