/*
 * Builds a black panel with one centred column and fills it from a camera status and a flag for
 * offering a scan. The constructor creates the children once; after that setStatus and
 * setOffersScan store their value and call sync, which works out texts, sizes and visibility
 * afresh. The static functions map a status to its wording and symbol without needing a panel.
 * Clicks either open the desktop's privacy page or leave as scanRequested, so the panel starts no
 * scan itself.
 */
#include "camera_ui/viewfinder/viewfinder_fallback.h"

#include "camera_ui/viewfinder/scanning_pulse.h"
#include "platform/desktop/privacy_settings.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSpacing = 14;
constexpr int kDetailWidth = 260;
constexpr double kSymbolSize = 42;

// The accent capsule with a turning-arrow glyph and "Scan for cameras".
QAbstractButton* makeScanButton(QWidget* parent) {
    auto* button = new CapsuleButton(ViewfinderFallback::tr("Scan for cameras"), CapsuleButton::Style::accent,
                                     CapsuleButton::Size::prominent, parent);
    button->setSymbol(QStringLiteral("arrow.clockwise"));
    // Neither a click nor Tab moves the keyboard focus here, so keys keep going to the widget that
    // had it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// Each child has the panel as its Qt parent and is deleted with it, so the raw pointers need no
// delete.
ViewfinderFallback::ViewfinderFallback(QWidget* parent)
    : QWidget(parent),
      column_(new QVBoxLayout(this)),
      symbol_(new QLabel(this)),
      pulse_(new ScanningPulse(this)),
      title_(new QLabel(this)),
      detail_(new QLabel(this)),
      privacy_(new CapsuleButton(tr("Open Privacy Settings"), CapsuleButton::Style::link, CapsuleButton::Size::text,
                                 this)),
      scan_(makeScanButton(this)) {
    QVBoxLayout* column = column_;
    column->setSpacing(kSpacing);
    // This stretch and its twin at the end share the spare height equally, which centres the group
    // vertically. Hidden widgets take no room in the column.
    column->addStretch(1);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    column->addWidget(pulse_, 0, Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addWidget(detail_, 0, Qt::AlignHCenter);
    column->addWidget(privacy_, 0, Qt::AlignHCenter);
    // A nested layout adds 4 pixels above the button to the column's 14, so 18 part it from the
    // item before.
    auto* scanRow = new QVBoxLayout;
    scanRow->setContentsMargins(0, 4, 0, 0);
    scanRow->addWidget(scan_, 0, Qt::AlignHCenter);
    column->addLayout(scanRow);
    column->addStretch(1);

    title_->setFont(pixelFont(font(), 15, QFont::DemiBold));
    detail_->setFont(pixelFont(font(), 12, QFont::Normal));
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The panel is black in both schemes: its words take the dark scheme's ink.
    setInk(title_, Palette::chrome().resolved(ColorScheme::dark));
    setInk(detail_, Palette::dim().resolved(ColorScheme::dark));

    privacy_->setFont(pixelFont(font(), 12, QFont::Medium));
    connect(privacy_, &QAbstractButton::clicked, this, [] { PrivacySettings::openCameraPage(); });
    connect(scan_, &QAbstractButton::clicked, this, &ViewfinderFallback::scanRequested);
    // Comes after the fonts are set, because sync measures the detail text with its font.
    sync();
}

QString ViewfinderFallback::title(const CaptureStatus& status) {
    switch (status.kind()) {
    case CaptureStatus::Kind::idle: return QStringLiteral("Starting…");
    case CaptureStatus::Kind::searching: return QStringLiteral("Looking for a camera");
    case CaptureStatus::Kind::denied: return QStringLiteral("Camera access is off");
    case CaptureStatus::Kind::noCamera: return QStringLiteral("No camera found");
    case CaptureStatus::Kind::running: return {};
    case CaptureStatus::Kind::failed: return QStringLiteral("The camera could not start");
    }
    return {};
}

QString ViewfinderFallback::detail(const CaptureStatus& status) {
    switch (status.kind()) {
    case CaptureStatus::Kind::idle: return {};
    case CaptureStatus::Kind::searching:
        return QStringLiteral("Checking every camera this computer can reach, including a phone used as a webcam.");
    case CaptureStatus::Kind::denied:
        return QStringLiteral("This account may not open the camera. Add it to the video group and sign in again, or "
                              "allow the camera in your desktop's privacy settings.");
    case CaptureStatus::Kind::noCamera: return QStringLiteral("Connect a USB webcam, or a phone that works as a webcam.");
    case CaptureStatus::Kind::running: return {};
    // This wording comes with the status; if the message is empty, sync hides the label.
    case CaptureStatus::Kind::failed: return status.message();
    }
    return {};
}

QString ViewfinderFallback::symbol(const CaptureStatus& status) {
    switch (status.kind()) {
    case CaptureStatus::Kind::idle:
    case CaptureStatus::Kind::running: return QStringLiteral("camera.fill");
    case CaptureStatus::Kind::searching: return {};
    case CaptureStatus::Kind::denied: return QStringLiteral("lock.fill");
    case CaptureStatus::Kind::noCamera: return QStringLiteral("video.slash.fill");
    case CaptureStatus::Kind::failed: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

void ViewfinderFallback::setStatus(const CaptureStatus& status) {
    // An unchanged status costs no new pixmap or text measuring. The starting status is already
    // shown, as the constructor ran sync.
    if (status_ == status) return;
    status_ = status;
    sync();
}

void ViewfinderFallback::setOffersScan(bool offers) {
    offersScan_ = offers;
    sync();
}

// Turns the clear area into layout margins, figured from the panel's present size, so the area
// must be set again after a resize. QRect's right and bottom are the last pixels inside, hence the
// extra 1: in a view 400 wide, an area with left 50 and width 300 has right 349, and 400 - 1 - 349
// leaves 50. An area that is empty or wholly outside the panel gives no margins.
void ViewfinderFallback::setContentArea(const QRect& area) {
    const QRect clear = area & rect();
    if (clear.isEmpty()) {
        column_->setContentsMargins(0, 0, 0, 0);
        return;
    }
    column_->setContentsMargins(clear.left(), clear.top(), width() - 1 - clear.right(), height() - 1 - clear.bottom());
}

QString ViewfinderFallback::titleText() const { return title_->text(); }

QString ViewfinderFallback::detailText() const { return detail_->text(); }

// isVisibleTo tells whether the button would show if the panel did, so the answer holds while the
// panel itself is hidden.
QAbstractButton* ViewfinderFallback::scanButton() const { return scan_->isVisibleTo(this) ? scan_ : nullptr; }

QAbstractButton* ViewfinderFallback::privacyButton() const {
    return privacy_->isVisibleTo(this) ? privacy_ : nullptr;
}

void ViewfinderFallback::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void ViewfinderFallback::sync() {
    const CaptureStatus::Kind kind = status_.kind();
    const bool searching = kind == CaptureStatus::Kind::searching;
    // Pulse and symbol take turns in the column: one is hidden whenever the other is shown.
    pulse_->setVisible(searching);
    symbol_->setVisible(!searching);
    if (!searching) {
        const int box = SymbolIcons::glyphBox(kSymbolSize);
        symbol_->setPixmap(SymbolIcons::tinted(symbol(status_), QSize(box, box),
                                               Palette::dim().resolved(ColorScheme::dark), devicePixelRatioF()));
    }
    title_->setText(title(status_));
    detail_->setText(detail(status_));
    detail_->setVisible(!detail_->text().isEmpty());
    // A wrapped label centred in a column is given its one-line height: the
    // detail is sized to its wrapped lines, at most kDetailWidth wide.
    const QRect lines = QFontMetrics(detail_->font())
                            .boundingRect(QRect(0, 0, kDetailWidth, QWIDGETSIZE_MAX), Qt::AlignHCenter | Qt::TextWordWrap,
                                          detail_->text());
    // The extra pixel gives way at the cap: a measured width of 200 gives 201, while 260 stays
    // 260.
    detail_->setFixedSize(std::min(kDetailWidth, lines.width() + 1), lines.height());
    // Where the desktop has no camera page to open, there is no button.
    privacy_->setVisible(kind == CaptureStatus::Kind::denied && PrivacySettings::isAvailable());
    scan_->setVisible(offersScan_ && (searching || kind == CaptureStatus::Kind::noCamera));
    // During a search the button stays in view but cannot be clicked, so it requests no second
    // scan.
    scan_->setEnabled(!searching);
}
