#include "settings/product_section.h"

#include "core/app_preferences.h"
#include "core/web_address.h"
#include "settings/settings_row.h"
#include "settings/settings_group.h"

#include <QVBoxLayout>

ProductSection::ProductSection(AppPreferences& preferences, Opener open, QWidget* parent)
    : QWidget(parent), preferences_(preferences), opener_(std::move(open)) {
    setObjectName(QStringLiteral("productSection"));
    AppPreferences* p = &preferences_;
    open_ = SettingsRow::button(
        SettingsRow::Text([p] {
            const std::optional<QUrl> page = webAddress(p->productWebsite());
            return page ? tr("Open %1").arg(page->host()) : QString();
        }),
        [this] {
            // Read again: the address may have changed since the title was drawn.
            const std::optional<QUrl> page = webAddress(preferences_.productWebsite());
            if (page && opener_) opener_(*page);
        });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsGroup::section(QStringLiteral("Orlune"), SettingsRow::column({open_}), this));
    connect(p, &AppPreferences::productWebsiteChanged, this, &ProductSection::refresh);
    refresh();
}

void ProductSection::refresh() {
    open_->refresh();
    // Shown again only inside the tab: a widget without a parent would open as a window.
    if (!webAddress(preferences_.productWebsite()))
        hide();
    else if (parentWidget())
        show();
}
