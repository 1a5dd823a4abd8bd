#pragma once

#include <QSet>
#include <QString>

// The folder captures go to, from a folder chosen in the settings: the chosen
// folder while it is one, else the captures folder. Only a full path counts
// ("~/" is the home folder); a relative one would name another folder at each
// launch, so it is told of in the log, once per path for the life of the
// object, and the captures folder is used. The stored path is left as it is,
// so a folder that is missing for a while is used again once it is back.
class CaptureFolders {
public:
    QString folderFor(const QString& chosenPath) const;

private:
    // Relative paths already told of in the log.
    mutable QSet<QString> reportedRelativePaths_;
};
