/*
 * Builds the pieces the settings tabs are put together from. section() stacks a caption over a
 * glass panel and puts the caller's rows inside, while footnote() and heading() make labels the
 * caller places itself. The texts are InkLabels in the dimmed colour, so they follow a change of
 * appearance.
 */
#include "settings/settings_group.h"

#include "ui/controls/ink_label.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_surface.h"
#include "ui/painting/palette.h"

#include <QVBoxLayout>

namespace SettingsGroup {

namespace {

constexpr int kGroupSpacing = 7;
constexpr int kEmptyPanelHeight = 44;

}  // namespace

QLabel* caption(const QString& title, QWidget* parent) {
    auto* label = new InkLabel(title.toUpper(), Palette::dim(), parent);
    label->setObjectName(QStringLiteral("sectionCaption"));
    label->setFont(captionFont(label, 10, QFont::Black, 1.1));
    label->setWordWrap(true);
    label->setContentsMargins(4, 0, 0, 0);
    // Fixed to the height its wrapped lines need.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A new policy replaces the one the label has, so height-for-width must be set again here.
    // Without it the layout would not ask how tall the text is at its actual width.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// Unlike a caption, a heading does not wrap, so its text should be short.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new InkLabel(text.toUpper(), Palette::dim(), parent);
    label->setObjectName(QStringLiteral("blockHeading"));
    label->setFont(captionFont(label, 9.5, QFont::Black, 1.0));
    return label;
}

QLabel* footnote(const QString& text, QWidget* parent) {
    auto* label = new InkLabel(text, Palette::dim(), parent);
    label->setObjectName(QStringLiteral("footnote"));
    label->setFont(sizedFont(label, 10.5, QFont::Normal));
    label->setWordWrap(true);
    // Without this the label guesses the format, and a text that contains tags, such as an error's
    // reason, could be read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 0, 4, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// Returns the outer widget, not the panel, so a caller can add a footnote to its layout and have
// it land below the glass.
QWidget* section(const QString& title, QWidget* content, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kGroupSpacing);
    group->setObjectName(QStringLiteral("settingsSection"));
    layout->addWidget(caption(title, group));
    GlassSurface* panel = GlassSurface::panel(kPanelRadius, group);
    panel->setObjectName(QStringLiteral("settingsPanel"));
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (content) {
        // The panel becomes the content's parent and deletes it with itself, whatever parent it
        // came with.
        content->setParent(panel);
        rows->addWidget(content);
    } else {
        // Where the group's rows will go.
        panel->setMinimumHeight(kEmptyPanelHeight);
    }
    layout->addWidget(panel);
    return group;
}

}  // namespace SettingsGroup
