#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>

// A fresh HOME with its own XDG folders, set in the environment for as long as
// the object lives. The shared test main gives every test one, so no test
// sees another's settings, captures or logs.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();

    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    QString path() const { return directory_.path(); }
    QString pictures() const { return path() + QStringLiteral("/Pictures"); }

private:
    QTemporaryDir directory_;
    std::map<std::string, std::optional<QByteArray>> saved_;
};
