#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnimatedValue;
class AppCommands;
class AppPreferences;
class IconSwitcher;
class QAbstractButton;
class QLineEdit;
class QStackedWidget;

// The first-run introduction: a 580-point card of four pages (welcome,
// features, usage, look) over a scrim that takes every click, with Back and
// Skip at the top and the page dots and Continue at the foot. Finishing (or
// skipping) sets "hasOnboarded" and then hands over the profile name typed on
// the welcome page, trimmed, or nothing when that is blank. The look page's
// choices are stored the moment they are made. Each showing is a new
// introduction: page 0, an empty name and an icon switcher of its own.
class Onboarding : public QWidget {
    Q_OBJECT

public:
    using Finish = std::function<void(const std::optional<QString>& name)>;

    struct Options {
        // The capture shortcuts as the usage page states them; a built-in
        // sentence of the default keys when empty.
        QString captureShortcuts;
        // Where the application icons' pictures are; the installed ones when empty.
        QString iconsFolder;
    };

    static constexpr int kPageCount = 4;
    static constexpr int kCardWidth = 580;
    static constexpr int kMinimumCardHeight = 470;
    static constexpr int kMaximumCardHeight = 680;

    // The card's height for the height its content would like.
    static int cardHeight(int idealHeight);
    // How far down the card the glow sits on a page, as a fraction of its height.
    static double glowDepth(int page);
    // The usage page's sentence for the four capture shortcuts.
    static QString captureShortcutsText(const QString& screen, const QString& region, const QString& window,
                                        const QString& record);

    Onboarding(AppPreferences& preferences, AppCommands& commands, Finish onFinish, int pages, Options options,
               QWidget* parent = nullptr);
    ~Onboarding() override;

    int page() const { return page_; }
    int pageCount() const { return pages_; }
    QLineEdit* nameField() const { return name_; }
    QWidget* card() const { return card_; }
    QWidget* pageWidget(int page) const;
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* skipButton() const { return skip_; }
    QAbstractButton* continueButton() const { return continue_; }
    IconSwitcher& icons() const { return *icons_; }
    // The centre of the accent glow in the card, where it is drawn now.
    QPointF glowCentre() const;
    // The colour of each page dot, in order.
    QList<QColor> dotColours() const;

    // Continue: the next page, or on the last page finish().
    void advance();
    // Back: the page before.
    void goBack();
    // Ends the introduction, as Skip and the last Continue do.
    void finish();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void showPage(int page);
    void placeCard();

    AppPreferences& preferences_;
    AppCommands& commands_;
    Finish onFinish_;
    int pages_;
    int page_ = 0;
    IconSwitcher* icons_;
    QWidget* card_;
    QStackedWidget* content_;
    QLineEdit* name_ = nullptr;
    QAbstractButton* back_;
    QAbstractButton* skip_;
    QAbstractButton* continue_;
    QWidget* dots_;
    AnimatedValue* glow_;
    AnimatedValue* pageFade_;
};
