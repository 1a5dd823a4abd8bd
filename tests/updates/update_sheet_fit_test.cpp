// The update sheets fit what they say: every failure message an install can
// end with is drawn whole above the buttons, in the offer sheet's status line
// and the progress sheet alike, also when the sheet was first shown in a
// state with no message. Judged from the shown sheet's layout and pixels.
#include "update_sheet_fixture.h"

#include "support/widget_pictures.h"
#include "updates/sheets/update_progress_sheet.h"
#include "updates/sheets/update_sheet.h"
#include "updates/update_error.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <vector>

namespace {

using State = UpdateInstallState;

// Each error as the installer ends a run with it.
QString asShown(const UpdateError& error) {
    if (error.kind() == UpdateError::Kind::unverified && !error.detail().isEmpty())
        return error.errorDescription() + u' ' + error.detail();
    return error.errorDescription();
}

std::vector<QString> everyFailure() {
    const std::vector<UpdateError> errors{
        UpdateError::transport(QStringLiteral("Connection refused")),
        UpdateError::transport(QStringLiteral("SSL handshake failed: The issuer certificate of a locally looked up "
                                              "certificate could not be found")),
        UpdateError::noNetwork(QStringLiteral("liborlune_network.so: cannot open shared object file")),
        UpdateError::tooLarge(qint64(16) << 20),
        UpdateError::unexpectedAnswer(),
        UpdateError::notJson(QStringLiteral("illegal value")),
        UpdateError::unreadable(),
        UpdateError::invalidFeed(),
        UpdateError::malformed(QStringLiteral("The folder holding this copy cannot be written.")),
        UpdateError::toolFailed(
            QStringLiteral("The update could not be armed: its helper stopped. The downloaded package is kept.")),
        UpdateError::unverified({}),
        UpdateError::unverified(QStringLiteral("The package holds a link that leads outside it.")),
        UpdateError::cancelled(),
        UpdateError::downloadFailed(QStringLiteral(
            "The download was sent on to an address it may not use "
            "(http://updates.example.invalid/renholt/tamsel/releases/download/v2.0/Tamsel-2.0-linux-x86_64.tar.gz).")),
        UpdateError::downloadStatus(500),
        UpdateError::noPackage(),
        UpdateError::noKey(),
    };
    std::vector<QString> shown;
    for (const UpdateError& error : errors) shown.push_back(asShown(error));
    return shown;
}

// A pixel of the failure ink (Palette::recording) over the sheet's ground.
bool isFailureInk(QRgb pixel) { return qRed(pixel) - std::max(qGreen(pixel), qBlue(pixel)) > 70; }

int inkWithin(const QImage& picture, const QRect& area) {
    int ink = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ink += isFailureInk(picture.pixel(x, y)) ? 1 : 0;
    return ink;
}

// The message drawn alone, as tall as it needs at its width, on `ground`.
QImage drawnAlone(const QLabel& message, const QColor& ground) {
    QLabel alone(message.text());
    alone.setFont(message.font());
    QPalette palette = message.palette();
    palette.setColor(QPalette::Window, ground);
    alone.setPalette(palette);
    alone.setAutoFillBackground(true);
    alone.setWordWrap(true);
    alone.setFixedSize(message.width(), message.heightForWidth(message.width()));
    return alone.grab().toImage();
}

// `message` is laid out whole above the buttons, and every pixel of its ink
// drawn alone is drawn in the sheet.
void expectWhole(QWidget& sheet, const QLabel& message, const QWidget& buttons, const QString& text) {
    SCOPED_TRACE(text.toStdString());
    QCoreApplication::processEvents();
    ASSERT_TRUE(message.isVisible());
    ASSERT_EQ(message.text(), text);

    const QRect label(message.mapTo(&sheet, QPoint(0, 0)), message.size());
    const int buttonsTop = buttons.mapTo(&sheet, QPoint(0, 0)).y();
    EXPECT_GE(message.height(), message.heightForWidth(message.width())) << "the label is squeezed";
    EXPECT_LE(label.bottom(), buttonsTop) << "the label reaches under the buttons";
    EXPECT_LE(buttons.mapTo(&sheet, QPoint(0, buttons.height())).y(), sheet.height()) << "the buttons are cut off";

    const QImage picture = sheet.grab().toImage();
    const QImage alone = drawnAlone(message, picture.pixelColor(2, 2));
    const int whole = inkWithin(alone, alone.rect());
    ASSERT_GT(whole, 0) << "the message draws no ink of its own";
    const int shown = inkWithin(picture, QRect(label.left(), label.top(), label.width(), buttonsTop - label.top()));
    EXPECT_GE(shown, whole * 95 / 100) << "the sheet shows " << shown << " of the message's " << whole << " ink pixels";
}

class UpdateSheetFit : public UpdateSheetFixture {};

TEST_F(UpdateSheetFit, TheProgressSheetShowsEveryFailureWhole) {
    bool kept = false;
    for (const QString& failure : everyFailure()) {
        updates.setInstall(State::downloading(0));
        UpdateProgressSheet sheet(updates, offered);
        sheet.show();
        QCoreApplication::processEvents();
        updates.setInstall(State::failed(failure));
        expectWhole(sheet, *sheet.failureMessage(), *sheet.primaryButton(), failure);
        EXPECT_EQ(sheet.width(), UpdateProgressSheet::kWidth);
        if (!kept && failure.contains(QStringLiteral("leads outside it"))) {
            kept = true;
            EXPECT_TRUE(keepWidgetPicture(sheet, QStringLiteral("updates"), QStringLiteral("progress-two-lines.png")));
        }
    }
}

TEST_F(UpdateSheetFit, TheOfferSheetShowsEveryFailureWhole) {
    for (const QString& failure : everyFailure()) {
        updates.setInstall(State::idle());
        UpdateSheet sheet(updates, offered);
        sheet.show();
        QCoreApplication::processEvents();
        updates.setInstall(State::failed(failure));
        expectWhole(sheet, *sheet.statusLabel(), *sheet.primaryButton(), failure);
        EXPECT_EQ(sheet.width(), UpdateSheet::kWidth);
    }
}

TEST_F(UpdateSheetFit, TheProgressSheetShrinksBackWhenTheMessageGoes) {
    updates.setInstall(State::failed(everyFailure().back()));
    UpdateProgressSheet sheet(updates, offered);
    sheet.show();
    QCoreApplication::processEvents();
    const int withMessage = sheet.height();
    updates.setInstall(State::downloading(0));
    QCoreApplication::processEvents();
    EXPECT_LT(sheet.height(), withMessage);
    EXPECT_LE(sheet.primaryButton()->mapTo(&sheet, QPoint(0, sheet.primaryButton()->height())).y(), sheet.height());
}

}  // namespace
