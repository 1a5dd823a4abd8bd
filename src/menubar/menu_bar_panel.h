#pragma once

#include "camera/stream/capture_status.h"
#include "core/gallery_item.h"
#include "core/menu_bar_icon.h"
#include "menubar/menu_bar_models.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

#include <array>
#include <optional>

class MenuBarActions;
class MenuRow;
class ModeChip;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QVBoxLayout;
class Thumbnail;

// The content of the tray panel: the camera's and the recorder's state at a
// glance and every capture without the main window. Made afresh at each
// opening; it follows the models while it is open.
class MenuBarPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 268;

    MenuBarPanel(const MenuBarModels& models, MenuBarActions& actions, QWidget* parent = nullptr);
    ~MenuBarPanel() override;

    // The texts of the panel, worked out from the models' values.
    // The age of `date` at `now`: "just now", "5m ago", "2h ago", "3d ago".
    static QString relative(const QDateTime& date, const QDateTime& now);
    // Whole minutes and seconds of the recording: 7 s "0:07", 3665 s "61:05".
    static QString clock(double elapsed);
    // The timed row's seconds: the self-timer's, or 5 when it is off.
    static int timedSeconds(qint64 timerSeconds);
    static QString timerLabel(qint64 timerSeconds);
    // `cameraConnected`: a camera is listed, though the camera is not running.
    static QString statusLine(int countdownRemaining, bool recording, CaptureStatus::Kind camera,
                              bool cameraConnected = false);

    // For tests and the screenshots: the rows by their symbol.
    MenuRow* row(const QString& symbol) const;
    MenuRow* lastCaptureRow() const { return lastShot_; }
    QString statusText() const;
    QString clockText() const;
    QString countText() const;
    QString lastShotText() const;
    bool updateRowShown() const;
    bool pulsing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* header();
    QWidget* stats();
    void addGroup(const std::vector<QWidget*>& rows);
    void addCaption(const QString& title);
    MenuRow* addRow(const QString& symbol, const QString& title, const QString& help);
    void refresh();
    void refreshHeader();
    void refreshClock();
    void refreshGallery();
    void refreshMode();

    MenuBarModels models_;
    MenuBarActions& actions_;
    QVBoxLayout* column_ = nullptr;

    QLabel* mark_ = nullptr;
    QGraphicsOpacityEffect* pulse_ = nullptr;
    QPropertyAnimation* pulseAnimation_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* clock_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* last_ = nullptr;
    MenuRow* timed_ = nullptr;
    MenuRow* record_ = nullptr;
    std::vector<MenuRow*> rows_;
    std::array<ModeChip*, 6> modes_{};
    QWidget* lastGroup_ = nullptr;
    MenuRow* lastShot_ = nullptr;
    // A child of the last-capture row, replaced when the newest item changes;
    // members go before the widget's own children, so the row never holds a
    // deleted thumbnail.
    std::unique_ptr<Thumbnail> thumbnail_;
    QLabel* placeholder_ = nullptr;
    QLabel* lastTitle_ = nullptr;
    QLabel* lastAge_ = nullptr;
    std::optional<GalleryItem> newest_;
    MenuRow* update_ = nullptr;
};
