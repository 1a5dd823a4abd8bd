#pragma once

#include "platform/files/file_error.h"
#include "updates/install_context.h"

#include <QString>

#include <expected>

// The offer, at launch, to install a copy running from elsewhere (a
// download, a removable drive) into the user's applications folder: it
// copies its install there, writes the desktop entry and hands over to
// orlune-swap, which starts the new copy once this process has ended; the
// new copy then moves the old one to the Trash (FinishMove). Only a real
// install (one holding orlune-install.json) is offered this. Main thread.
class InstallToApplications {
public:
    static constexpr auto kMessage = "Install Orlune in your applications folder?";
    static constexpr auto kRemovableText =
        "Orlune is running from a removable drive, so it will stop working when you remove it — and it cannot update "
        "itself from there.\n\nInstalling takes a second, and Orlune will reopen from its new home.";
    static constexpr auto kWorksBestText =
        "Orlune works best installed: that is where updates install themselves, and where your desktop's app launcher "
        "finds it.\n\nIt will reopen from its new home.";
    static constexpr auto kFailedMessage = "Orlune could not move itself.";
    static constexpr auto kFailedAdvice =
        "\n\nMove the Orlune folder into .local/opt in your home folder yourself and open it from there.";

    explicit InstallToApplications(InstallContext context);

    // Asks the user and, on consent, installs and relaunches. True only when
    // the copy went through and the application is ending; false, without
    // asking, when no offer is due.
    bool offer();

    // Whether an offer is due: not declined in this process, the install
    // holds its manifest, and the folder holding it is no applications folder.
    bool shouldOffer() const;
    // Where the install goes: the first applications folder, under its own name.
    QString destination() const;
    // Whether it runs from a removable drive.
    bool isRemovable() const;
    bool declined() const { return declined_; }

private:
    std::expected<void, FileError> install();
    std::expected<void, FileError> replaceAt(const QString& destination) const;
    void writeDesktopEntry(const QString& installed, const QString& executable) const;
    std::expected<void, FileError> relaunch(const QString& executable, bool finishMove);

    InstallContext context_;
    bool declined_ = false;
};
