/*
 * Asks in a window-modal dialog how much of the Photos library may be used and hands the choice
 * back as a future. Each button goes through choose, which stores and emits the grant and then
 * closes the dialog; ask turns the first emitted grant into the future's result. Rejecting the
 * dialog, as Escape does, counts as a refusal.
 */
#include "app/photos_access_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

PhotosAccessDialog::PhotosAccessDialog(PhotosAccessLevel level, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Photos Library"));
    setWindowModality(Qt::WindowModal);

    auto* message = new QLabel(level == PhotosAccessLevel::addOnly
                                   ? QStringLiteral("Orlune would like to add photos and videos to your Photos library.")
                                   : QStringLiteral("Orlune would like to access your Photos library."),
                               this);
    message->setWordWrap(true);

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
    layout->addWidget(message);
    layout->addLayout(buttons);

    connect(denyButton_, &QPushButton::clicked, this, [this] { choose(PhotosGrant::denied); });
    connect(addOnlyButton_, &QPushButton::clicked, this, [this] { choose(PhotosGrant::addOnly); });
    connect(fullButton_, &QPushButton::clicked, this, [this] { choose(PhotosGrant::full); });
    // The buttons close with Accepted, which does not emit rejected, so a choice is not followed
    // by a second answer of denied.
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

void PhotosAccessDialog::choose(PhotosGrant grant) {
    answer_ = grant;
    Q_EMIT answered(grant);
    done(QDialog::Accepted);
}

QFuture<PhotosGrant> PhotosAccessDialog::ask(PhotosAccessLevel level, QWidget* parent) {
    auto* dialog = new PhotosAccessDialog(level, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // QPromise can only be moved, so the slot shares it. If the dialog is destroyed unanswered,
    // the last reference goes with the connection and QPromise's destructor cancels the future; it
    // then holds no result, which a caller must check before reading one.
    auto promise = std::make_shared<QPromise<PhotosGrant>>();
    promise->start();
    QFuture<PhotosGrant> answer = promise->future();
    connect(dialog, &PhotosAccessDialog::answered, dialog, [promise](PhotosGrant grant) {
        // Only the first answer counts.
        if (promise->future().isFinished()) return;
        promise->addResult(grant);
        promise->finish();
    });
    dialog->open();
    return answer;
}
