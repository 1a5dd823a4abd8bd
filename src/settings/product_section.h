#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class AppPreferences;
class SettingsRow;

// The About tab's product card: "Open" and the host of the product's web
// page ("productWebsite"), which the desktop's browser opens. The address is
// a setting: only one the menus would open (webAddress()) shows the card;
// for anything else the card is hidden.
class ProductSection : public QWidget {
    Q_OBJECT

public:
    using Opener = std::function<void(const QUrl&)>;

    ProductSection(AppPreferences& preferences, Opener open, QWidget* parent = nullptr);

    SettingsRow* openRow() const { return open_; }

private:
    void refresh();

    AppPreferences& preferences_;
    Opener opener_;
    SettingsRow* open_;
};
