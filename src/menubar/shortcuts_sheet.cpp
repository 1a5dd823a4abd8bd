/*
 * Builds the shortcuts dialog: the application's menu keys, a recording row for each system-wide
 * action, and the command lines to bind where the desktop holds the keys itself. A new combination
 * in a row leads to Hotkeys::registerShortcuts, and the signals of Hotkeys come back to update the
 * refusal marks and the notes. Both paths end in fitList(), because lines that appear or vanish
 * change the height. Labels carry their palette role and panels their corner radius as widget
 * properties, from which the sheet colours and paints them.
 */
#include "menubar/shortcuts_sheet.h"

#include "ui/painting/ink.h"
#include "ui/sheets/sheet_badge.h"

#include "core/hotkey_error.h"
#include "core/hotkeys.h"
#include "core/shortcut_commands.h"
#include "screen/screenshot.h"
#include "menubar/shortcut_row.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Which colour of the palette a label is written in; read again when the
// palette changes.
enum class Ink { chrome, dim, accent };
constexpr const char* kInk = "sheetInk";

QColor inkColour(Ink ink, const QWidget* widget) {
    switch (ink) {
    case Ink::chrome: return Palette::chrome().in(widget);
    case Ink::dim: return Palette::dim().in(widget);
    case Ink::accent: return Palette::accentInk(widget);
    }
    // Reached only by a value outside the enum, which a cast from the stored int could produce;
    // the colour is then an invalid QColor.
    return {};
}

// Labels without the property are left alone. That matters in changeEvent(), which passes every
// label below the sheet, including the badge and those of ShortcutRow, which colours its own.
void paintLabel(QLabel* label, const QWidget* sheet) {
    const QVariant ink = label->property(kInk);
    if (!ink.isValid()) return;
    setInk(label, inkColour(static_cast<Ink>(ink.toInt()), sheet));
}

QLabel* label(const QString& text, QFont font, Ink ink, QWidget* parent, const QWidget* sheet) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    // Stored before paintLabel(), which reads the role back from the property and would otherwise
    // skip the label.
    result->setProperty(kInk, static_cast<int>(ink));
    paintLabel(result, sheet);
    return result;
}

// The panels and dividers are painted by the sheet (eventFilter): a panel's
// corner radius rides on the widget as a property.
constexpr const char* kRadius = "panelRadius";

// A keyboard: Linux keyboards have no command key to show.
QString badgeSymbol() { return QStringLiteral("keyboard"); }

// Makes a plain widget whose background is drawn by `painter`, the sheet, through its event
// filter. The radius property does double duty there: its presence is what tells a panel from a
// divider.
QWidget* panel(const QString& name, int radius, QWidget* parent, QObject* painter) {
    auto* result = new QWidget(parent);
    result->setObjectName(name);
    result->setProperty(kRadius, radius);
    result->installEventFilter(painter);
    return result;
}

// Gets no radius property, so the filter fills it as a flat hairline one pixel high.
QWidget* divider(const QString& name, QWidget* parent, QObject* painter) {
    auto* line = new QWidget(parent);
    line->setObjectName(name);
    line->setFixedHeight(1);
    line->installEventFilter(painter);
    return line;
}


}  // namespace

QList<std::pair<QString, QString>> ShortcutsSheet::menuShortcuts() {
    // The keys of the application's own menu commands.
    return {{QStringLiteral("Settings"), QStringLiteral("Ctrl+,")},
            {QStringLiteral("Keyboard Shortcuts"), QStringLiteral("Ctrl+/")},
            {QStringLiteral("Report an Issue"), QStringLiteral("Ctrl+?")},
            {QStringLiteral("Close Window"), QStringLiteral("Ctrl+W")},
            {QStringLiteral("Quit"), QStringLiteral("Ctrl+Q")}};
}

// One line per action, in the order of the enum's numeric values: the constructor uses the
// action's value as the index here. A new or moved action needs its line at the same position,
// since at() requires an index within the list.
QStringList ShortcutsSheet::subtitles() {
    return {QStringLiteral("Take a photo with the camera"),  QStringLiteral("Whichever target is chosen in Screen"),
            QStringLiteral("Drag out a rectangle"),          QStringLiteral("The window in front"),
            QStringLiteral("The whole screen"),              QStringLiteral("Drag out a rectangle to record"),
            QStringLiteral("All of them in one place"),      QStringLiteral("Scroll a long page into one image")};
}

// The returned function keeps a reference to `screenshot`, not a copy, so that object must outlive
// the function and the sheet that stores it.
ShortcutsSheet::Unavailable ShortcutsSheet::unavailableIn(const Screenshot& screenshot) {
    return [&screenshot](Hotkeys::Action action) -> std::optional<QString> {
        if (action == Hotkeys::Action::shotWindow) return screenshot.windowShotsUnavailable();
        return std::nullopt;
    };
}

// `unavailable` may be an empty function, so it is tested before each call. content_ starts
// without a parent and is owned by the scroll area once setWidget() takes it. The order at the end
// matters: showNotes() uses offNote_, desktopCommands_ and the finished list, so it comes last.
ShortcutsSheet::ShortcutsSheet(Hotkeys& hotkeys, QWidget* parent, Unavailable unavailable)
    : QDialog(parent), hotkeys_(hotkeys), unavailable_(std::move(unavailable)), badge_(new QLabel(this)), scroll_(new QScrollArea(this)), content_(new QWidget),
      done_(new CapsuleButton(QStringLiteral("Done"), CapsuleButton::Style::accent, CapsuleButton::Size::large, this)) {
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(11);
    badge_->setPixmap(sheetBadge(this, badgeSymbol()));
    badge_->setFixedSize(34, 34);
    header->addWidget(badge_);
    header->addWidget(
        label(QStringLiteral("Keyboard shortcuts"), sizedFont(this, 16, QFont::DemiBold), Ink::chrome, this, this));
    header->addStretch(1);
    layout->addLayout(header);

    // The list.
    auto* list = new QVBoxLayout(content_);
    list->setContentsMargins(0, 14, 0, 14);
    list->setSpacing(16);

    auto* inApp = new QVBoxLayout;
    inApp->setSpacing(7);
    inApp->addWidget(label(QStringLiteral("In Orlune").toUpper(), captionFont(this, 8.5, QFont::Bold, 0.7),
                           Ink::dim, content_, this));
    // Created on the sheet, but moved under content_ when its layout is added to the list below,
    // so it scrolls with the rest. The sheet stays its painter.
    QWidget* inAppPanel = panel(QStringLiteral("inAppPanel"), 10, this, this);
    auto* inAppRows = new QVBoxLayout(inAppPanel);
    inAppRows->setContentsMargins(0, 0, 0, 0);
    inAppRows->setSpacing(0);
    const auto shortcuts = menuShortcuts();
    for (qsizetype index = 0; index < shortcuts.size(); ++index) {
        auto* row = new QWidget(inAppPanel);
        row->setObjectName(QStringLiteral("menuShortcutRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(11, 8, 11, 8);
        rowLayout->setSpacing(12);
        rowLayout->addWidget(label(shortcuts[index].first, sizedFont(this, 12, QFont::Normal), Ink::chrome, row, this));
        rowLayout->addStretch(1);
        rowLayout->addWidget(
            label(shortcuts[index].second, sizedFont(this, 11.5, QFont::Medium), Ink::accent, row, this));
        inAppRows->addWidget(row);
        // Dividers go between rows, not after the last: five shortcuts give four dividers.
        if (index + 1 < shortcuts.size()) inAppRows->addWidget(divider(QStringLiteral("menuShortcutDivider"), inAppPanel, this));
    }
    inApp->addWidget(inAppPanel);
    list->addLayout(inApp);

    offNote_ = label(QStringLiteral("System-wide shortcuts are switched off in Settings, so the ones below do nothing yet."),
                     sizedFont(this, 10.5, QFont::Normal), Ink::dim, content_, this);
    offNote_->setWordWrap(true);
    list->addWidget(offNote_);

    auto* anywhere = new QVBoxLayout;
    anywhere->setSpacing(6);
    QLabel* caption = label(QStringLiteral("ANYWHERE ON THE DESKTOP"), captionFont(this, 9, QFont::Black, 1),
                            Ink::dim, content_, this);
    anywhere->addWidget(caption);
    QWidget* hotkeyPanel = panel(QStringLiteral("hotkeyPanel"), 11, this, this);
    auto* hotkeyRows = new QVBoxLayout(hotkeyPanel);
    hotkeyRows->setContentsMargins(0, 0, 0, 0);
    hotkeyRows->setSpacing(0);
    const QStringList lines = subtitles();
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        // The enum value serves both as the index into the subtitles and as the test for the first
        // row: value 0 gets no divider above it, value 1 and up do.
        const auto index = static_cast<qsizetype>(action);
        if (index > 0) {
            auto* inset = new QHBoxLayout;
            // The line starts 12 px in, level with the row's text, whose left margin is also 12.
            inset->setContentsMargins(12, 0, 0, 0);
            inset->addWidget(divider(QStringLiteral("shortcutDivider"), hotkeyPanel, this));
            hotkeyRows->addLayout(inset);
        }
        auto* row = new ShortcutRow(hotkeys_, action, lines.at(index), hotkeyPanel);
        // The field has only stored the keys by now; registering again is what puts them to use.
        connect(row, &ShortcutRow::changed, &hotkeys_, &Hotkeys::registerShortcuts);
        // Refusals from before the sheet was opened are read here, as the signal connected further
        // down reports later changes only.
        row->setRefusal(hotkeys_.refusal(action));
        // Asked once, while the sheet is built; the answer is not refreshed while it stays open.
        // Calling an empty std::function would throw, hence the test.
        if (unavailable_) row->setUnavailable(unavailable_(action));
        hotkeyRows->addWidget(row);
        rows_.append(row);
    }
    // Both sections start at one edge: the desktop's is no part of the other.
    anywhere->addWidget(hotkeyPanel);
    QLabel* help = label(QStringLiteral("Click a shortcut and press the keys you want. Escape keeps the old one; "
                                        "Backspace restores the default."),
                         sizedFont(this, 10.5, QFont::Normal), Ink::dim, content_, this);
    help->setWordWrap(true);
    help->setContentsMargins(0, 2, 0, 0);
    anywhere->addWidget(help);
    list->addLayout(anywhere);
    desktopCommands_ = makeDesktopCommands();
    list->addWidget(desktopCommands_);

    scroll_->setObjectName(QStringLiteral("shortcutsList"));
    scroll_->setWidget(content_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns background filling on for the widget it is given; set
    // earlier, it would be undone and the list would cover the sheet's own background.
    content_->setAutoFillBackground(false);
    layout->addWidget(scroll_);

    layout->addWidget(divider(QStringLiteral("footerDivider"), this, this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 14, 0, 0);
    footer->addStretch(1);
    footer->addWidget(done_);
    layout->addLayout(footer);
    connect(done_, &CapsuleButton::clicked, this, &QDialog::accept);

    // Each refused combination is marked in its own row with the reason.
    connect(&hotkeys_, &Hotkeys::refusalsChanged, this, [this] {
        for (ShortcutRow* row : std::as_const(rows_)) row->setRefusal(hotkeys_.refusal(row->action()));
        // A refusal line that appears or goes changes its row's height, so the list is measured
        // again.
        fitList();
    });
    connect(&hotkeys_, &Hotkeys::enabledChanged, this, &ShortcutsSheet::showNotes);
    connect(&hotkeys_, &Hotkeys::failureChanged, this, &ShortcutsSheet::showNotes);
    // Sets the first visibility of the notes and, through fitList(), the first size of the sheet.
    showNotes();
}

// Builds the section whether or not it is needed, with one row per action; showNotes() decides if
// it is seen. The widget belongs to content_, and the caller places it in the list.
QWidget* ShortcutsSheet::makeDesktopCommands() {
    auto* section = new QWidget(content_);
    section->setObjectName(QStringLiteral("desktopCommands"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(6);
    QLabel* sentence = label(QStringLiteral("Bind these in your desktop's keyboard settings."),
                             sizedFont(this, 10.5, QFont::Normal), Ink::dim, section, this);
    sentence->setWordWrap(true);
    sentence->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(sentence);
    QWidget* commandPanel = panel(QStringLiteral("commandPanel"), 11, section, this);
    auto* rows = new QVBoxLayout(commandPanel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        if (action != Hotkeys::kAllActions.front()) rows->addWidget(divider(QStringLiteral("commandDivider"), commandPanel, this));
        auto* row = new QWidget(commandPanel);
        row->setObjectName(QStringLiteral("commandRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(11, 6, 8, 6);
        rowLayout->setSpacing(8);
        auto* text = new QVBoxLayout;
        text->setSpacing(1);
        text->addWidget(label(Hotkeys::title(action), sizedFont(this, 11.5, QFont::Medium), Ink::chrome, row, this));
        const QString line = ShortcutCommands::commandLine(action);
        QLabel* command = label(line, sizedFont(this, 10.5, QFont::Normal), Ink::accent, row, this);
        command->setObjectName(QStringLiteral("commandLine"));
        // Lets the command be selected by hand as well as taken with the Copy button.
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->addWidget(command);
        if (const std::optional<QString> why = unavailable_ ? unavailable_(action) : std::nullopt) {
            QLabel* reason = label(*why, sizedFont(this, 10, QFont::Normal), Ink::dim, row, this);
            reason->setObjectName(QStringLiteral("commandUnavailable"));
            reason->setWordWrap(true);
            text->addWidget(reason);
        }
        // The stretch of 1 gives the text all spare width, which keeps the Copy buttons lined up
        // at the right edge.
        rowLayout->addLayout(text, 1);
        auto* copy = new CapsuleButton(QStringLiteral("Copy"), CapsuleButton::Style::raised,
                                       CapsuleButton::Size::small, row);
        copy->setObjectName(QStringLiteral("copyCommand"));
        // The command is captured by value, because `line` is gone after this pass of the loop
        // while the button can be clicked much later.
        connect(copy, &CapsuleButton::clicked, this, [line] { QGuiApplication::clipboard()->setText(line); });
        rowLayout->addWidget(copy);
        rows->addWidget(row);
    }
    layout->addWidget(commandPanel);
    return section;
}

// Escape is handled here so that it closes the sheet as accepted, like Done, where QDialog would
// reject. While a field is recording, its application-wide filter consumes key presses first, so
// Escape then ends the recording and the sheet stays open.
void ShortcutsSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: done_->click(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void ShortcutsSheet::showNotes() {
    // Where no client may take the desktop's keys, the desktop binds our
    // commands. Those work whether the switch is on or off, and the switch
    // holds no keys there either way: its note would only say they do nothing.
    const auto& failure = hotkeys_.failure();
    // The failure is optional and is tested before its kind is read; no failure means the desktop
    // does not bind the keys.
    const bool desktopBinds = failure && failure->kind() == HotkeyError::Kind::needsX11;
    desktopCommands_->setVisible(desktopBinds);
    // With the switch off and no failure the note shows; with the switch off and needsX11 it stays
    // hidden and the commands show instead.
    offNote_->setVisible(!hotkeys_.enabled() && !desktopBinds);
    fitList();
}

void ShortcutsSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // A change of appearance while the sheet is open.
    badge_->setPixmap(sheetBadge(this, badgeSymbol()));
    // The search goes through all levels, so labels inside panels and rows are reached. Panels and
    // dividers need no such step: their colours are looked up at each paint.
    for (QLabel* text : findChildren<QLabel*>()) paintLabel(text, this);
}

// Watches the panels and dividers, and draws them during their own paint event, when a painter may
// be opened on them. Returning true ends the event there, so the widget's own paintEvent() does
// not run; its children are painted afterwards, on top.
bool ShortcutsSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return QDialog::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QVariant radius = widget->property(kRadius);
    if (radius.isValid()) {
        painter.setBrush(Palette::recess().in(this));
        painter.drawRoundedRect(QRectF(widget->rect()), radius.toDouble(), radius.toDouble());
    } else {
        painter.fillRect(widget->rect(), Palette::hairline().in(this));
    }
    return true;
}

int ShortcutsSheet::fittingWidth() const {
    // As wide as the widest row (a long command to bind, a key badge beside
    // a long title), with room for the list's scroll bar, within the screen.
    const int rows = content_->minimumSizeHint().width() + scroll_->verticalScrollBar()->sizeHint().width();
    int width = std::max(kWidth, rows + 2 * kMargin);
    // Applied last, so the screen's limit wins even over the usual width kWidth.
    if (const QScreen* shown = screen()) width = std::min(width, shown->availableGeometry().width());
    return width;
}

void ShortcutsSheet::fitList() {
    // The list is as tall as its content up to its limit, then scrolls.
    setFixedWidth(fittingWidth());
    const int width = this->width() - 2 * kMargin;
    // Pinned for the measurement alone. The limits are lifted again below, so that the scroll area
    // can resize the content, for instance to make room for its scroll bar.
    content_->setFixedWidth(width);
    content_->adjustSize();
    // heightForWidth() gives -1 when nothing in the layout depends on width; the size hint's
    // height is used then.
    const int wanted = content_->heightForWidth(width) > 0 ? content_->heightForWidth(width)
                                                           : content_->sizeHint().height();
    content_->setMinimumWidth(0);
    content_->setMaximumWidth(QWIDGETSIZE_MAX);
    scroll_->setFixedHeight(std::min(wanted, kMaximumListHeight));
    // Brings the dialog itself to the list's new height, smaller as well as larger.
    adjustSize();
}
