#pragma once

#include <QWidget>

class ControlsCapsuleButton;
class FormatMenuButton;
class OrluneState;

// The single row near the top of the camera tab: the file-format menu at the
// left, the simulated-feature badge in the middle (hidden while recording) and
// the "More controls" button at the right, which opens and closes the control
// cluster.
class TopStrip : public QWidget {
    Q_OBJECT

public:
    explicit TopStrip(OrluneState& state, QWidget* parent = nullptr);

    FormatMenuButton* formatMenu() const { return formatMenu_; }
    ControlsCapsuleButton* controlsButton() const { return controlsButton_; }

    // Where the simulated badge goes; it stands centred and is invisible while recording.
    void setBadge(QWidget* badge);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    OrluneState& state_;
    FormatMenuButton* formatMenu_;
    ControlsCapsuleButton* controlsButton_;
    QWidget* badge_ = nullptr;
};
