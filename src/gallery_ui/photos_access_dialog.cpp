/*
 * Asks how much of the photo library may be used and reports the answer in two ways: through the
 * answered signal and through the future returned by ask. The requested level sets the wording and
 * the default button, but all three answers stay open, so a request to add only can end in full
 * access and the reverse. The three buttons go through choose, while a dismissal arrives through
 * QDialog's rejected signal.
 */
#include "gallery_ui/photos_access_dialog.h"

#include "ui/sheets/ask_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kTextWidth = 420;

QString question(PhotosAccessLevel level) {
    return level == PhotosAccessLevel::addOnly
               ? QStringLiteral("Orlune would like to add photos and videos to your Photos library.")
               : QStringLiteral("Orlune would like full access to your Photos library.");
}

// What each answer allows, so that the wider access is chosen knowingly.
QString explanation(PhotosAccessLevel level) {
    // The requested level is explained first, then what the other one would change.
    return level == PhotosAccessLevel::addOnly
               ? QStringLiteral("Adding only lets Orlune save your captures there. Full access also lets it show "
                                "your Hidden and Recently Deleted photos and remove from the library the captures "
                                "you delete in Orlune.")
               : QStringLiteral("Full access lets Orlune show your Hidden and Recently Deleted photos and remove "
                                "from the library the captures you delete in Orlune. Adding only lets it save your "
                                "captures there and nothing more.");
}

}  // namespace

PhotosAccessDialog::PhotosAccessDialog(PhotosAccessLevel level, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Photos Library"));
    setWindowModality(Qt::WindowModal);
    // Painted from the palette, not left to the window system's background.
    setAutoFillBackground(true);

    auto* message = new QLabel(question(level), this);
    message->setWordWrap(true);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* details = new QLabel(explanation(level), this);
    details->setWordWrap(true);
    // Wrapped text has no width of its own; fixing it settles each label's height, which the
    // fixed-size layout below needs.
    for (QLabel* label : {message, details}) label->setFixedWidth(kTextWidth);

    denyButton_ = new QPushButton(QStringLiteral("Don't Allow"), this);
    addOnlyButton_ = new QPushButton(QStringLiteral("Add Photos Only"), this);
    fullButton_ = new QPushButton(QStringLiteral("Allow Full Access"), this);
    (level == PhotosAccessLevel::addOnly ? addOnlyButton_ : fullButton_)->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(denyButton_);
    buttons->addStretch();
    buttons->addWidget(addOnlyButton_);
    buttons->addWidget(fullButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(message);
    layout->addWidget(details);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // Its size is its content's: never squeezed below the text and buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(denyButton_, &QPushButton::clicked, this, [this] { choose(PhotosGrant::denied); });
    connect(addOnlyButton_, &QPushButton::clicked, this, [this] { choose(PhotosGrant::addOnly); });
    connect(fullButton_, &QPushButton::clicked, this, [this] { choose(PhotosGrant::full); });
    // Escape or closing the window rejects the dialog without passing through choose, so listeners
    // get their denial from here.
    connect(this, &QDialog::rejected, this, [this] { Q_EMIT answered(PhotosGrant::denied); });
}

QPushButton* PhotosAccessDialog::button(PhotosGrant grant) const {
    switch (grant) {
    case PhotosGrant::denied: return denyButton_;
    case PhotosGrant::addOnly: return addOnlyButton_;
    case PhotosGrant::full: return fullButton_;
    }
    return nullptr;
}

// The answer is stored before the signal goes out, so a listener that reads it back finds the new
// value. Finishing with Accepted keeps rejected from firing; otherwise a click on a button would
// be followed by a second answer, denied.
void PhotosAccessDialog::choose(PhotosGrant grant) {
    answer_ = grant;
    Q_EMIT answered(grant);
    done(QDialog::Accepted);
}

QFuture<PhotosGrant> PhotosAccessDialog::ask(PhotosAccessLevel level, QWidget* parent) {
    // The reader ignores the dialog's result code and wraps whatever answer holds, so the grant,
    // not accepted or rejected, decides what the future carries.
    return askSheet<PhotosGrant, PhotosAccessDialog>(
        new PhotosAccessDialog(level, parent),
        [](const PhotosAccessDialog& dialog, int) { return std::optional(dialog.answer()); },
        SheetPlacement::overWindow);
}
