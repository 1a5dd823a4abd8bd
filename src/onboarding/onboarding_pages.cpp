/*
 * Builds the introduction's four pages as widget trees, each returned without a parent for the
 * caller to take. Small helpers make the repeated parts: stacks, labels, rows of a glyph beside
 * two lines, and titled sections. The look page's rows follow stored choices: a click stores the
 * choice, the store's change signal runs that row's refresh, and refresh sets the checked states
 * from which the buttons draw themselves. The preferences, commands and icon switcher are held by
 * reference in those connections and must outlive the page.
 */
#include "onboarding/onboarding_pages.h"

#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/icon_switcher.h"
#include "platform/system/resource_locator.h"
#include "ui/animated_value.h"
#include "ui/controls/ink_label.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/orlune_mark.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The symbol name is read as Latin-1 and the two texts as UTF-8, so a dash such as — comes out
// right in the texts but would be garbled in a symbol name.
struct Feature {
    const char* symbol;
    const char* title;
    const char* subtitle;
};

// The title is kept in normal case; features() turns it to capitals when it makes the label.
struct FeatureGroup {
    const char* title;
    std::vector<Feature> rows;
};

// Built on the first call and kept for the rest of the process. The features page shows the groups
// and their rows in the order they stand here.
const std::vector<FeatureGroup>& featureGroups() {
    static const std::vector<FeatureGroup> groups{
        {"Capture",
         {{"camera.fill", "Photo",
           "Tap the shutter. Burst is a setting, so a long press never turns one photo into forty by surprise"},
          {"video.fill", "Video", "Up to 4K, with pause and resume mid-recording"},
          {"timelapse", "Time Lapse", "Choose the interval; the app builds the clip as it goes"},
          {"slowmo", "Slo-Mo", "120 and 240 fps targets, with the real frame rate reported on every clip"},
          {"person.crop.square", "Portrait", "Background blur with adjustable strength"},
          {"film.fill", "Cinematic", "Video with the same depth treatment"}}},
        {"Look",
         {{"camera.filters", "Filters", "The iPhone set — Vivid, Dramatic, Mono, Silvertone and the rest"},
          {"paintpalette.fill", "Photographic Styles",
           "Standard, Rich Contrast, Vibrant, Warm and Cool, applied before filters"},
          {"moon.stars.fill", "Night Mode", "Lifts shadows and cleans noise, with strength you control"},
          {"aspectratio", "Aspect ratios", "4:3, 16:9, 1:1, and the full sensor"},
          {"plusminus.circle", "Exposure and zoom",
           "An EV dial, zoom stops at 1×, 2×, 4× and 8×, and press-and-hold to drag between them"},
          {"timer", "Timer", "3, 5, 7, 10 or 15 seconds, with a countdown on screen"}}},
        {"Screen",
         {{"camera.viewfinder", "Screenshots",
           "The whole screen, a region, or a window — from a shortcut, with the window closed"},
          {"record.circle", "Screen recording", "A display, a window or a region, with the system audio"},
          {"arrow.down.doc", "Scrolling capture", "A page taller than the screen, stitched into one image"},
          {"pin.fill", "Pinned captures", "Keep a shot above every window, and drag it straight into a message"}}},
        {"Afterwards",
         {{"slider.horizontal.3", "Editor", "Crop, straighten, grade, and trim"},
          {"waveform", "Audio cleanup", "Reduces room noise and hiss on recorded speech"},
          {"square.grid.2x2", "Gallery", "Select several to share or delete, with a confirmation before anything goes"},
          {"photo.on.rectangle.angled", "Straight into your photo library",
           "Every capture also lands in an album called Tamsel"},
          {"trash.slash", "Thirty days to undo a delete", "Deleted captures wait rather than going straight away"}}},
        {"Around the app",
         {{"menubar.arrow.up.rectangle", "A runner in the tray",
           "Something running there while the app works, or nothing at all"},
          {"keyboard", "Shortcuts you choose", "Every capture shortcut can be rebound to keys you would actually press"},
          {"sun.max.fill", "Light and dark", "Follows the system, or pick one and stay there"},
          // What does leave the computer, said plainly.
          {"lock.fill", "Your captures stay on your disk",
           "Captures are files on your disk. Sound is sent only when you ask for a transcript, a report only when "
           "you send one, and update checks read a public feed."}}},
    };
    return groups;
}

// `ink` none: the accent's ink.
QLabel* text(const QString& content, double pixels, QFont::Weight weight, std::optional<AdaptiveColor> ink,
             QWidget* parent, bool wraps = true, double kerning = 0) {
    auto* label = new InkLabel(content, std::move(ink), parent);
    QFont font = sizedFont(label, pixels, weight);
    // The spacing is absolute, in pixels added between letters; at 0 the font's own spacing is
    // left alone.
    if (kerning > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    label->setFont(font);
    label->setWordWrap(wraps);
    return label;
}

// The layout itself has no margins, so a caller that wants room around the column sets contents
// margins on the widget, as heading() does.
QWidget* column(QWidget* parent, int spacing, Qt::Alignment alignment = {}) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (alignment) layout->setAlignment(alignment);
    return widget;
}

// Needed for addSpacing() and addStretch(), which QLayout does not offer. The cast holds only for
// widgets whose layout is a QVBoxLayout, as column() makes them.
QVBoxLayout* columnLayout(QWidget* widget) { return static_cast<QVBoxLayout*>(widget->layout()); }

// Title at 22 over a wrapping subtitle, 20 points of room below.
QWidget* heading(const QString& title, const QString& subtitle, QWidget* parent) {
    QWidget* block = column(parent, 6);
    block->setObjectName(QStringLiteral("pageHeading"));
    block->layout()->addWidget(text(title, 22, QFont::Bold, Palette::chrome(), block, false));
    block->layout()->addWidget(text(subtitle, 12.5, QFont::Normal, Palette::dim(), block));
    block->setContentsMargins(0, 0, 0, 20);
    return block;
}

QWidget* feature(const QString& symbol, const QString& title, const QString& subtitle, const QString& objectName,
                 QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* glyph = new QLabel(row);
    const int box = SymbolIcons::glyphBox(15);
    // The glyph is drawn once, here, at the pixel ratio the parent has at this moment; the label
    // then keeps that pixmap.
    glyph->setPixmap(SymbolIcons::tinted(symbol, QSize(box, box), Palette::accent(), parent->devicePixelRatioF()));
    // One width for every glyph, so that the texts of all rows start at the same distance from the
    // left whatever the symbol's shape.
    glyph->setFixedWidth(24);
    glyph->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(glyph, 0, Qt::AlignTop);
    QWidget* lines = column(row, 2);
    lines->layout()->addWidget(text(title, 13, QFont::DemiBold, Palette::chrome(), lines));
    lines->layout()->addWidget(text(subtitle, 11.5, QFont::Normal, Palette::dim(), lines));
    // The text takes the remaining width, and its labels wrap within it.
    layout->addWidget(lines, 1);
    return row;
}

QWidget* block(const QString& title, QWidget* content, QWidget* parent) {
    QWidget* section = column(parent, 9);
    section->setObjectName(QStringLiteral("lookBlock"));
    section->layout()->addWidget(
        text(title.toUpper(), 9.5, QFont::Bold, Palette::dim(), section, false, 1.2));
    // The content arrives as a child of the widget that holds all the sections and moves into this
    // one.
    content->setParent(section);
    section->layout()->addWidget(content);
    return section;
}

// A recessed fill with rounded corners behind its children (a radius of
// half the height or more gives a capsule).
class RecessWell : public QWidget {
public:
    RecessWell(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        // Half the height is the largest radius used: a radius of 1000 at a height of 36 becomes
        // 18, which makes the ends half circles.
        painter.fillPath(GlassPainter::roundedPath(area, std::min(radius_, area.height() / 2)),
                         Palette::recess().in(this));
    }

private:
    double radius_;
};

// A button that draws itself with a function, for the look page's tiles.
class DrawnButton : public QAbstractButton {
public:
    using Draw = std::function<void(QPainter&, const DrawnButton&)>;
    // Checkable because QAbstractButton ignores setChecked() otherwise, and the checked state is
    // how a row tells a tile to look chosen.
    DrawnButton(QSize size, Draw draw, QWidget* parent) : QAbstractButton(parent), draw_(std::move(draw)) {
        setCheckable(true);
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // By default a click toggles a checkable button, so clicking the chosen tile would clear it.
    // With nothing done here, the state changes when a row's refresh sets it from the stored
    // choice, not on the click itself.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The button is passed along so that the function can read its size, checked state and
        // appearance afresh at each paint.
        draw_(painter, *this);
    }

private:
    Draw draw_;
};

// A picture in one colour, its shape kept.
QImage asTemplate(const QImage& picture, const QColor& ink) {
    // The format supplies the alpha channel that SourceIn works on: the colour is replaced and the
    // coverage kept. With an opaque ink, an opaque pixel becomes the full ink, a half-transparent
    // one half of it, and an empty one stays empty. A picture with no transparency therefore comes
    // out as a solid block.
    QImage tinted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), ink);
    return tinted;
}

// The system case leaves the switch and shares the last return with any value outside the three.
QString themeTitle(Appearance appearance) {
    switch (appearance) {
    case Appearance::light: return QStringLiteral("Light");
    case Appearance::dark: return QStringLiteral("Dark");
    case Appearance::system: break;
    }
    return QStringLiteral("System");
}

// Splits the cases as themeTitle() does, so that a chip's symbol and title agree.
QString themeSymbol(Appearance appearance) {
    switch (appearance) {
    case Appearance::light: return QStringLiteral("sun.max.fill");
    case Appearance::dark: return QStringLiteral("moon.fill");
    case Appearance::system: break;
    }
    return QStringLiteral("circle.lefthalf.filled");
}

// Control runs one way round: a click sets the preference, appearanceChanged runs refresh, and
// refresh checks the matching button and moves the highlights. A theme change that was made
// elsewhere and sends the same signal shows here as well.
QWidget* themeRow(AppPreferences& preferences, QWidget* parent) {
    auto* capsule = new RecessWell(1000, parent);
    capsule->setObjectName(QStringLiteral("themeCapsule"));
    capsule->setMaximumWidth(280);
    auto* layout = new QHBoxLayout(capsule);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(0);
    // Parallel lists: entry n of both belongs to entry n of kAllAppearances, and refresh relies on
    // that.
    QList<DrawnButton*> buttons;
    QList<AnimatedValue*> highlights;
    // The buttons stand in the appearances' order.
    for (const Appearance option : kAllAppearances) {
        // How far the chip is lit, 0 to 1; the button owns it.
        auto* lit = new AnimatedValue(0.0);
        // The draw function captures the animated value, so the value has to exist before the
        // button; it gets its parent once the button is there.
        auto* button = new DrawnButton(
            QSize(90, 30),
            [option, lit](QPainter& painter, const DrawnButton& self) {
                const bool chosen = self.isChecked();
                const double amount = std::clamp(lit->value(), 0.0, 1.0);
                const QRectF area = QRectF(self.rect());
                QColor highlight = Palette::accent();
                // Scales the accent's own alpha, so the chip has no fill at amount 0 and the full
                // accent at 1.
                highlight.setAlphaF(static_cast<float>(highlight.alphaF() * amount));
                painter.fillPath(GlassPainter::capsulePath(area), highlight);
                const QColor plain = Palette::chrome().in(&self);
                // Blends in a straight line from the plain ink to opaque black as the chip lights
                // up: a component of 0.8 a quarter of the way along gives 0.8 + (0 - 0.8) * 0.25 =
                // 0.6.
                const auto along = [amount](float from, float to) { return static_cast<float>(from + (to - from) * amount); };
                const QColor ink = QColor::fromRgbF(along(plain.redF(), 0), along(plain.greenF(), 0),
                                                    along(plain.blueF(), 0), along(plain.alphaF(), 1));
                // The weight switches at once with the choice, while the colours glide. The title
                // is measured below in the same font it is drawn in, which keeps symbol and title
                // centred as a pair in either weight.
                const QFont font = sizedFont(&self, 11.5, chosen ? QFont::DemiBold : QFont::Normal);
                const int box = SymbolIcons::glyphBox(11);
                const QString title = themeTitle(option);
                const int width = box + 5 + QFontMetrics(font).horizontalAdvance(title);
                // With 60 points of symbol, gap and title in a button 92 wide, the pair starts at
                // (92 - 60) / 2 = 16.
                const int left = (self.width() - width) / 2;
                painter.drawPixmap(QPoint(left, (self.height() - box) / 2),
                                   SymbolIcons::tinted(themeSymbol(option), QSize(box, box), ink,
                                                       self.devicePixelRatioF()));
                painter.setFont(font);
                painter.setPen(ink);
                painter.drawText(QRect(left + box + 5, 0, width, self.height()), Qt::AlignVCenter | Qt::AlignLeft,
                                 title);
            },
            capsule);
        lit->setParent(button);
        QObject::connect(lit, &AnimatedValue::changed, button, qOverload<>(&QWidget::update));
        highlights.append(lit);
        button->setObjectName(QStringLiteral("themeOption"));
        button->setText(themeTitle(option));
        // Undoes the fixed width set by the button's constructor but keeps its height of 30, so
        // the options can share the capsule's width evenly.
        button->setMinimumWidth(0);
        button->setMaximumWidth(QWIDGETSIZE_MAX);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(button, 1);
        buttons.append(button);
        // The button does not mark itself here; that waits for appearanceChanged. With the capsule
        // as context, the connection goes when the row does.
        QObject::connect(button, &QAbstractButton::clicked, capsule,
                         [&preferences, option] { preferences.setAppearance(option); });
    }
    // The highlight moves to a newly chosen theme over 0.2 s. A stored theme
    // that names none of the options marks no chip.
    const auto refresh = [buttons, highlights, &preferences](bool animated) {
        for (qsizetype index = 0; index < buttons.size(); ++index) {
            DrawnButton* button = buttons.at(index);
            const bool chosen = preferences.storedAppearance() == kAllAppearances.at(static_cast<std::size_t>(index));
            button->setChecked(chosen);
            // Only the lit amount is animated; the checked state above has already changed, and
            // the draw function uses both.
            if (animated)
                highlights.at(index)->animateTo(chosen ? 1.0 : 0.0, Timing::easeInOut(0.2));
            else
                highlights.at(index)->setImmediately(chosen ? 1.0 : 0.0);
            button->update();
        }
    };
    // refresh holds copies of the two lists. Their pointers stay good as long as this connection,
    // since the buttons are children of the capsule and the highlights children of the buttons.
    QObject::connect(&preferences, &AppPreferences::appearanceChanged, capsule, [refresh] { refresh(true); });
    // The first state is set without motion, so the page opens with the stored theme's chip
    // already lit.
    refresh(false);
    return capsule;
}

// A tile asks the switcher for a change and does no more: the ring moves when currentChanged
// reports the icon now in use.
QWidget* iconRow(IconSwitcher& icons, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QList<DrawnButton*> buttons;
    // The tiles stand in the variants' order.
    for (const AppIcon icon : IconSwitcher::variants()) {
        // Fetched once for each variant and kept by the tile's draw function, so painting works
        // from the picture in memory.
        const QImage picture = IconSwitcher::iconImage(icon, icons.iconsFolder());
        auto* tile = new DrawnButton(
            QSize(44, 44),
            [picture](QPainter& painter, const DrawnButton& self) {
                const QRectF area = QRectF(self.rect());
                const QPainterPath outline = GlassPainter::roundedPath(area, 11);
                painter.setClipPath(outline);
                // A missing picture leaves a plain recessed tile, which can still be clicked and
                // ringed.
                if (picture.isNull()) {
                    painter.fillPath(outline, Palette::recess().in(&self));
                } else {
                    painter.drawImage(area, picture);
                }
                // The ring is drawn unclipped and inset by half its stroke. A chosen tile has a
                // stroke of 2, an inset of 1 and a radius of 10; the others have 1, 0.5 and 10.5.
                // Either way the line stays inside the tile.
                painter.setClipping(false);
                const bool chosen = self.isChecked();
                const double stroke = chosen ? 2 : 1;
                painter.setPen(QPen(chosen ? Palette::accent() : Palette::hairline().in(&self), stroke));
                painter.drawPath(GlassPainter::roundedPath(
                    area.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), 11 - stroke / 2));
            },
            row);
        tile->setObjectName(QStringLiteral("iconTile"));
        tile->setToolTip(IconSwitcher::label(icon));
        layout->addWidget(tile);
        buttons.append(tile);
        QObject::connect(tile, &QAbstractButton::clicked, row, [&icons, icon] { icons.select(icon); });
    }
    layout->addStretch(1);
    const auto refresh = [buttons, &icons] {
        for (qsizetype index = 0; index < buttons.size(); ++index) {
            // The index is the only link between a tile and its icon here, so variants() must keep
            // the order it had when the tiles were made.
            buttons.at(index)->setChecked(IconSwitcher::variants().at(static_cast<std::size_t>(index)) ==
                                          icons.current());
            buttons.at(index)->update();
        }
    };
    QObject::connect(&icons, &IconSwitcher::currentChanged, row, refresh);
    refresh();
    return row;
}

// A choice goes out in two ways: the preference's own signal refreshes these tiles, and a
// notification posted through `commands` announces it beyond this row.
QWidget* runnerRow(AppPreferences& preferences, AppCommands& commands, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QList<DrawnButton*> buttons;
    // The tiles stand in the runners' order.
    for (const MenuBarIcon runner : kAllMenuBarIcons) {
        QImage frame;
        const QString path = runnerFramePath(runner);
        // A runner without a path, or with a file that cannot be read, leaves the frame null and
        // is shown by its fallback symbol.
        if (!path.isEmpty()) frame = QImageReader(path).read();
        const QString fallback = fallbackSymbol(runner);
        auto* tile = new DrawnButton(
            QSize(42, 32),
            [frame, fallback](QPainter& painter, const DrawnButton& self) {
                const bool chosen = self.isChecked();
                const QRectF area = QRectF(self.rect());
                QColor wash = Palette::accent();
                wash.setAlphaF(0.14f);
                painter.fillPath(GlassPainter::roundedPath(area, 9), chosen ? wash : Palette::recess().in(&self));
                const QColor ink = chosen ? Palette::accent() : Palette::chrome().in(&self);
                if (!frame.isNull()) {
                    // Fits the frame into 42 by 15 with its proportions kept: 60 by 30 becomes 30
                    // by 15, while 100 by 20 is limited by the width and becomes 42 by 8.4.
                    const QSizeF size = QSizeF(frame.size()).scaled(QSizeF(area.width(), 15), Qt::KeepAspectRatio);
                    QRectF target(QPointF(), size);
                    target.moveCenter(area.center());
                    // Tinted at each paint, because the ink depends on whether the tile is chosen
                    // and on the current appearance.
                    painter.drawImage(target, asTemplate(frame, ink));
                } else {
                    const int box = SymbolIcons::glyphBox(12);
                    painter.drawPixmap(QPointF(area.center().x() - box / 2.0, area.center().y() - box / 2.0),
                                       SymbolIcons::tinted(fallback, QSize(box, box), ink, self.devicePixelRatioF()));
                }
                if (chosen) {
                    QColor border = Palette::accent();
                    border.setAlphaF(0.55f);
                    painter.setPen(QPen(border, 1));
                    // Half a point of inset keeps the one-point border inside the tile, and 9 -
                    // 0.5 = 8.5 keeps its corners parallel to the fill's.
                    painter.drawPath(GlassPainter::roundedPath(area.adjusted(0.5, 0.5, -0.5, -0.5), 8.5));
                }
            },
            row);
        tile->setObjectName(QStringLiteral("runnerTile"));
        tile->setToolTip(runnerName(runner));
        // Records which picture the tile shows: the file's path, or the symbol's name when no
        // frame was read.
        tile->setProperty("glyph", frame.isNull() ? fallback : path);
        layout->addWidget(tile);
        buttons.append(tile);
        QObject::connect(tile, &QAbstractButton::clicked, row, [&preferences, &commands, runner] {
            // Stored before the notification goes out, so a listener that reads the preference in
            // response finds the new runner.
            preferences.setMenuBarIcon(runner);
            commands.post(AppNotification::orluneMenuBarIconChanged);
        });
    }
    // Takes up the spare width, so the tiles stay together at the start of the row.
    layout->addStretch(1);
    const auto refresh = [buttons, &preferences] {
        for (qsizetype index = 0; index < buttons.size(); ++index) {
            buttons.at(index)->setChecked(kAllMenuBarIcons.at(static_cast<std::size_t>(index)) ==
                                          preferences.menuBarIcon());
            buttons.at(index)->update();
        }
    };
    QObject::connect(&preferences, &AppPreferences::menuBarIconChanged, row, refresh);
    refresh();
    return row;
}

}  // namespace

// The greeting stands between two equal stretches and so floats in the space above the name field,
// which is left at the foot of the page.
QWidget* OnboardingPages::welcome() {
    QWidget* page = column(nullptr, 0);
    page->setObjectName(QStringLiteral("welcomePage"));
    QVBoxLayout* layout = columnLayout(page);
    layout->addSpacing(28);
    layout->addStretch(1);
    // Made without a parent, because the column that takes it needs its size hint first, with the
    // shadow already set. The mark counts as square, so the hint's height beyond its width is the
    // shadow's room: a hint of 96 by 110 would leave 16 - 14 = 2 of spacing. The floor of 0
    // matters, since Qt takes a negative spacing as a request for the default one.
    auto* mark = new OrluneMark(96);
    mark->setCastShadow({.color = QColor(0, 0, 0, 77), .blurRadius = 18, .offset = QPointF(0, 8)});
    // The room the mark keeps for its shadow is taken from the gap below it,
    // so the title stands where it would without the shadow.
    QWidget* greeting = column(page, std::max(0, 16 - (mark->sizeHint().height() - mark->sizeHint().width())),
                               Qt::AlignHCenter);
    mark->setParent(greeting);
    greeting->layout()->addWidget(mark);
    greeting->layout()->setAlignment(mark, Qt::AlignHCenter);
    QWidget* lines = column(greeting, 7, Qt::AlignHCenter);
    QLabel* title = text(QObject::tr("Welcome to Orlune"), 24, QFont::Bold, Palette::chrome(), lines, false);
    title->setAlignment(Qt::AlignHCenter);
    lines->layout()->addWidget(title);
    QLabel* subtitle = text(QObject::tr("A camera for your desktop, wearing the iPhone's interface."), 13,
                            QFont::Normal, Palette::dim(), lines);
    subtitle->setAlignment(Qt::AlignHCenter);
    lines->layout()->addWidget(subtitle);
    greeting->layout()->addWidget(lines);
    layout->addWidget(greeting);
    layout->addSpacing(30);
    layout->addStretch(1);

    // The name field: a label 52 wide, then the field on a recessed rounded fill.
    auto* field = new QWidget(page);
    auto* fieldLayout = new QHBoxLayout(field);
    fieldLayout->setContentsMargins(0, 16, 0, 0);
    fieldLayout->setSpacing(12);
    QLabel* label = text(QObject::tr("Name"), 12.5, QFont::Normal, Palette::dim(), field, false);
    label->setFixedWidth(52);
    fieldLayout->addWidget(label);
    // The field on a recessed rounded fill, drawn in the current appearance.
    auto* well = new RecessWell(9, field);
    auto* wellLayout = new QHBoxLayout(well);
    wellLayout->setContentsMargins(11, 8, 11, 8);
    auto* name = new QLineEdit(well);
    // Onboarding's constructor finds the field by this name on its first page. Under another name
    // its pointer would be null, and finishing would hand over no name whatever was typed.
    name->setObjectName(QStringLiteral("nameField"));
    name->setPlaceholderText(QObject::tr("Optional"));
    // With the frame off here and the style sheet's background transparent, the well behind the
    // field shows through.
    name->setFrame(false);
    name->setFont(sizedFont(name, 13, QFont::Normal));
    name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    wellLayout->addWidget(name);
    fieldLayout->addWidget(well, 1);
    layout->addWidget(field);
    layout->addStretch(0);
    return page;
}

QWidget* OnboardingPages::features() {
    QWidget* page = column(nullptr, 0);
    page->setObjectName(QStringLiteral("featuresPage"));
    QVBoxLayout* layout = columnLayout(page);
    layout->addWidget(heading(QObject::tr("Everything it does"), QObject::tr("One plan, and all of it is in it."), page));
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("featuresScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the list at the viewport's width, so that its texts wrap there instead of running out
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bar does not stop the scrolling: the wheel still moves the list.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget* list = column(nullptr, 18);
    list->setAutoFillBackground(false);
    // Room under the last row, so that it does not end hard against the edge when the list is
    // scrolled right down.
    list->setContentsMargins(0, 0, 0, 10);
    for (const FeatureGroup& group : featureGroups()) {
        QWidget* section = column(list, 10);
        section->setObjectName(QStringLiteral("featureGroup"));
        section->layout()->addWidget(text(QString::fromUtf8(group.title).toUpper(), 10, QFont::Bold,
                                          std::nullopt, section, false, 1.2));
        for (const Feature& row : group.rows) {
            section->layout()->addWidget(feature(QString::fromLatin1(row.symbol), QString::fromUtf8(row.title),
                                                 QString::fromUtf8(row.subtitle), QStringLiteral("featureRow"),
                                                 section));
        }
        list->layout()->addWidget(section);
    }
    // The list is filled before it is handed over; from here on the scroll area owns it.
    scroll->setWidget(list);
    // The list gets all the height the heading leaves, and scrolls when its rows need more.
    layout->addWidget(scroll, 1);
    return page;
}

QWidget* OnboardingPages::usage(const QString& captureShortcuts) {
    QWidget* page = column(nullptr, 0);
    page->setObjectName(QStringLiteral("usagePage"));
    QVBoxLayout* layout = columnLayout(page);
    layout->addWidget(heading(QObject::tr("How to use it"),
                              QObject::tr("The controls behave like an iPhone's, so most of this will already be in "
                                          "your fingers."),
                              page));
    QWidget* rows = column(page, 14);
    // A local table is enough, since each text is copied into a QString as its row is made.
    const std::array<Feature, 5> gestures{{
        {"hand.tap.fill", "Tap the shutter", "One photo. Every time — holding it does not change that"},
        {"arrow.right.circle.fill", "Hold and slide right", "Starts recording video, the way the iPhone's shutter does"},
        {"pause.circle.fill", "Pause mid-recording", "The button beside the shutter; resume picks up in the same file"},
        {"hand.draw.fill", "Hold a zoom pill and drag", "Slides smoothly between stops instead of jumping"},
        {"square.grid.3x3", "Click a mode name", "No swiping needed — though the carousel scrolls too"},
    }};
    for (const Feature& row : gestures) {
        rows->layout()->addWidget(feature(QString::fromLatin1(row.symbol), QString::fromUtf8(row.title),
                                          QString::fromUtf8(row.subtitle), QStringLiteral("usageRow"), rows));
    }
    // Stands apart from the table because its text is handed in at run time. It shares its object
    // name with the others, so the page has six rows called usageRow.
    rows->layout()->addWidget(feature(QStringLiteral("keyboard"), QObject::tr("Capture without the window"),
                                      captureShortcuts, QStringLiteral("usageRow"), rows));
    layout->addWidget(rows);
    // Spare height collects below the rows, which keeps them directly under the heading.
    layout->addStretch(1);
    return page;
}

QWidget* OnboardingPages::look(AppPreferences& preferences, AppCommands& commands, IconSwitcher& icons) {
    QWidget* page = column(nullptr, 0);
    page->setObjectName(QStringLiteral("lookPage"));
    QVBoxLayout* layout = columnLayout(page);
    layout->addWidget(heading(QObject::tr("How it should look"),
                              QObject::tr("Everything here changes as you pick it, so you can see what you are "
                                          "choosing."),
                              page));
    QWidget* blocks = column(page, 20);
    blocks->setContentsMargins(0, 4, 0, 0);
    // The row is made first and block() then wraps it in its titled section. Each row brings its
    // own connections and refresh, so one can be changed or removed without touching the other
    // two.
    blocks->layout()->addWidget(block(QObject::tr("Theme"), themeRow(preferences, blocks), blocks));
    blocks->layout()->addWidget(block(QObject::tr("App icon"), iconRow(icons, blocks), blocks));
    blocks->layout()->addWidget(block(QObject::tr("Tray icon"), runnerRow(preferences, commands, blocks), blocks));
    layout->addWidget(blocks);
    // Keeps the blocks at the top when the card is taller than they need, as it can be when
    // another page sets its height.
    layout->addStretch(1);
    return page;
}

