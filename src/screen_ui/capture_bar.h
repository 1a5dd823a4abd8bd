#pragma once

#include "ui/sheets/popover.h"
#include "ui/sheets/window_session.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class AppPreferences;

class QCheckBox;
class CapsuleButton;
class ScreenRecorder;

// The floating capture toolbar: seven kinds of capture, the Options popover
// and the main button. Selecting a kind starts nothing; the main button does.
class CaptureBar : public QWidget {
    Q_OBJECT

public:
    // The first four are still shots, the last three recordings.
    enum class Mode { shotDisplay, shotWindow, shotRegion, shotScrolling, recordDisplay, recordWindow, recordRegion };
    static constexpr std::array kAllModes{Mode::shotDisplay,   Mode::shotWindow,    Mode::shotRegion,
                                          Mode::shotScrolling, Mode::recordDisplay, Mode::recordWindow,
                                          Mode::recordRegion};

    // The raw value is the case's name.
    static QString rawValue(Mode mode);
    static std::optional<Mode> modeFromRaw(const QString& raw);
    static bool isRecordMode(Mode mode);
    static QString symbol(Mode mode);
    static QString help(Mode mode);

    struct Hooks {
        // The chosen kind, kept by the bar's owner across bars; region when empty.
        std::function<Mode()> mode;
        // Why a kind cannot be taken in this session (its button is off and
        // says so); none, or no hook, where it can.
        std::function<std::optional<QString>(Mode)> unavailable;
        // Who places the Options popover's window.
        WindowSession session;
    };

    CaptureBar(Hooks hooks, AppPreferences& preferences, ScreenRecorder& recorder, QWidget* parent = nullptr);

    CapsuleButton* modeButton(Mode mode) const;
    CapsuleButton* mainButton() const { return main_; }
    CapsuleButton* optionsButton() const { return options_; }
    CapsuleButton* closeButton() const { return close_; }
    // The Options popover while it is open.
    Popover* optionsPopover() const { return popover_; }
    QCheckBox* optionSwitch(const QString& title) const;

    void toggleOptions();
    // Closes the Options menu when it is open; whether it was.
    bool closeOptions();

Q_SIGNALS:
    // A kind was chosen; the bar shows it once its owner's `mode` gives it.
    void modeSelected(CaptureBar::Mode mode);
    // The main button, with the kind chosen then.
    void performRequested(CaptureBar::Mode mode);
    // The close button.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Return and Enter are the main button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void select(Mode mode);
    void refresh();
    std::optional<QString> whyUnavailable(Mode mode) const;

    Hooks hooks_;
    AppPreferences& preferences_;
    ScreenRecorder& recorder_;
    std::array<CapsuleButton*, 7> modes_{};
    CapsuleButton* close_ = nullptr;
    CapsuleButton* options_ = nullptr;
    CapsuleButton* main_ = nullptr;
    QPointer<Popover> popover_;
};
