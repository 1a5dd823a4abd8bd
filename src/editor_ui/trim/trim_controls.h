#pragma once

#include <QWidget>

class EditorCard;
class EditorState;
class QLabel;
class TrimStrip;

// The clip's "Trim" card: while the clip's length is unknown a line saying
// it is being read; then the start, the length kept and the end as minutes
// and seconds over the trim strip. A clip that could not be opened keeps the
// line, saying so, for good. A handle dragged is announced as
// `scrubbed`, for the player to show that moment.
class TrimControls final : public QWidget {
    Q_OBJECT

public:
    TrimControls(EditorState& state, const QString& clip, QWidget* parent = nullptr);

    // Seconds as the clip's times are written (clockText): minutes and
    // seconds, rounded to the nearest second.
    static QString timecode(double seconds);

    // The clip could not be opened: nothing will be read, so the line says
    // so instead of waiting, and no range is shown.
    void showUnreadable();

    EditorCard* card() const { return card_; }
    QLabel* readingLabel() const { return reading_; }
    QWidget* rangeRow() const { return range_; }
    QLabel* startLabel() const { return start_; }
    QLabel* keptLabel() const { return kept_; }
    QLabel* endLabel() const { return end_; }
    TrimStrip* strip() const { return strip_; }

Q_SIGNALS:
    void scrubbed(double seconds);

private:
    void showRange();

    EditorState& state_;
    bool unreadable_ = false;
    EditorCard* card_;
    QLabel* reading_;
    QWidget* range_;
    QLabel* start_;
    QLabel* kept_;
    QLabel* end_;
    TrimStrip* strip_;
};
