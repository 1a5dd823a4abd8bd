#pragma once

#include "library/photo_library.h"
#include "platform/desktop/file_manager_reveal.h"

#include <QFuture>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class AppPreferences;
class CaptureCore;
class OrluneState;
class QLabel;
class SettingsRow;

// The Camera tab's groups: Capture, Mirroring, Modes and Storage, each a card
// with its footnote. The Modes footnote follows the camera's highest frame
// rate, the "Saves to" row the library's last destination.
class CameraTab : public QWidget {
    Q_OBJECT

public:
    static constexpr std::array<qint64, 4> kTimeLapseStrides{5, 15, 30, 60};
    static constexpr std::array<qint64, 3> kSloMoFactors{2, 4, 8};

    struct Models {
        OrluneState& state;
        AppPreferences& preferences;
        CaptureCore& capture;
        PhotoLibrary& library;
    };
    // Shows a folder in the file manager, answering whether anything did.
    using FolderShower = std::function<QFuture<FileManagerReveal::Shown>(const QString& folder)>;

    CameraTab(const Models& models, FolderShower showFolder, QWidget* parent = nullptr);

    // A mode chip's label: the number and "×".
    static QString modeLabel(qint64 value);
    // A frame rate as the texts give it: its whole part; 0 for none.
    static qint64 wholeFrameRate(double framesPerSecond);
    static QString modesFootnote(double framesPerSecond);
    // The "Saves to" value: the folder's path, "Photos › Tamsel", or "—".
    static QString savesTo(const PhotoLibrary::Destination& destination);
    // The folder "Show captures folder" opens: the last fallback folder, else
    // the captures folder (made when missing).
    static QString captureFolder(const PhotoLibrary::Destination& destination);

    SettingsRow* row(const QString& title) const;
    QLabel* modesNote() const { return modesNote_; }

private:
    QWidget* mirrorGroup();
    QWidget* modeGroup();
    QWidget* storageGroup();

    Models models_;
    FolderShower showFolder_;
    QList<SettingsRow*> rows_;
    QLabel* modesNote_ = nullptr;
};
