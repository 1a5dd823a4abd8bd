#pragma once

#include <QString>

class QLabel;
class QWidget;

// How every settings tab builds its groups: a caption in capitals over a
// glass panel, the footnote under a panel, the heading of a block inside one.
namespace SettingsGroup {

inline constexpr int kColumnSpacing = 26;
inline constexpr double kPanelRadius = 13;

// A settings group: the title in capitals as a caption (wrapping, never
// cut) over a glass panel holding `content` (none: an empty panel).
QWidget* section(const QString& title, QWidget* content, QWidget* parent);
// A group's title in capitals, small, heavy and spaced out, dimmed.
QLabel* caption(const QString& title, QWidget* parent);
// The small dimmed text under a card, wrapping; the caller adds it to the
// group after the card.
QLabel* footnote(const QString& text, QWidget* parent);
// The heading of a block inside a card: its text in capitals, smaller
// than a group's title, heavy, spaced out and dimmed.
QLabel* heading(const QString& text, QWidget* parent);

}  // namespace SettingsGroup
