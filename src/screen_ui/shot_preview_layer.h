#pragma once

#include "platform/desktop/file_manager_reveal.h"
#include "screen/screenshot.h"
#include "screen/shot_finding.h"
#include "screen_ui/insight_chip.h"
#include "screen_ui/shot_notice_card.h"
#include "ui/painting/soft_shadow.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AppPreferences;
class FloatingPanel;

class ShotPreview;

// The content of the preview panel: one card per listed shot, stacked at the
// chosen corner, the newest on top and carrying the chip of the newest
// findings. Cards are kept by shot id, so each keeps its countdown, hover and
// confirmation while others come and go.
class ShotPreviewLayer : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{400, 320};

    // What the cards' buttons reach outside the application. A calendar event
    // goes through the engine's examination.
    struct Hooks {
        // Shows the file in the file manager; where nothing shows it, the
        // notice on top says where it is.
        std::function<QFuture<FileManagerReveal::Shown>(const QString& file)> reveal;
        std::function<void(const QUrl& url)> open;        // hand a link to its application
    };

    // Lives on `panel`, whose see-through look decides how the cards are shadowed.
    ShotPreviewLayer(Screenshot& screenshot, AppPreferences& preferences, Hooks hooks, FloatingPanel& panel);
    ~ShotPreviewLayer() override;

    // The newest examination's findings; the first one becomes the chip.
    void setFindings(const QList<ShotFinding>& findings);
    const QList<ShotFinding>& findings() const { return findings_; }

    // The card of a listed shot (none once it is taken away).
    ShotPreview* card(const QUuid& id) const;
    QList<ShotPreview*> cards() const;  // in list order, oldest first
    InsightChip* chip() const { return chip_; }

    // Shows a notice about a shot on top, where the newest card sits,
    // replacing the notice shown before.
    void showNotice(const QString& summary, const QString& body);
    ShotNoticeCard* notice() const { return notice_; }

Q_SIGNALS:
    // A notice came up by itself (a file nothing showed), perhaps after
    // every card has left: the panel shows it.
    void noticeCame();
    // The notice left and none replaced it.
    void noticeGone();

private:
    void sync(bool animated);
    // Where the stack starts at the chosen corner, and where the newest card's top-left corner goes.
    QPointF stackBase() const;
    QPointF newestHome() const;
    void placeChip();
    void dropChip();
    // Without a compositor the panel is opaque: it is cut to the cards and the chip.
    void updateShape();
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShotPreview* makeCard(const Screenshot::Shot& shot);

    Screenshot& screenshot_;
    FloatingPanel& panel_;
    AppPreferences& preferences_;
    Hooks hooks_;
    QList<QUuid> order_;
    QHash<QUuid, QPointer<ShotPreview>> cards_;
    QList<ShotFinding> findings_;
    QPointer<InsightChip> chip_;
    QPointer<ShotNoticeCard> notice_;
    std::optional<SoftShadow> shadow_;  // one card's, drawn under each card
};
