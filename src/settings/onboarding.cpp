/*
 * Lays out a welcome line, a name field and a button, centred between two stretches; the button
 * ends the introduction through finish().
 */
#include "settings/onboarding.h"

#include "core/app_preferences.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Onboarding::Onboarding(AppPreferences& preferences, Finish onFinish, int pages, QWidget* parent)
    : QWidget(parent), preferences_(preferences), onFinish_(std::move(onFinish)), pages_(pages),
      name_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("onboarding"));
    // A plain child widget paints no background of its own, so what lies behind would show
    // through.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Welcome to Orlune"), this), 0, Qt::AlignHCenter);
    name_->setPlaceholderText(tr("Your name"));
    name_->setMaximumWidth(280);
    layout->addWidget(name_, 0, Qt::AlignHCenter);
    auto* start = new QPushButton(tr("Get Started"), this);
    connect(start, &QPushButton::clicked, this, &Onboarding::finish);
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void Onboarding::finish() {
    const QString name = name_->text().trimmed();
    const Finish onFinish = onFinish_;  // the introduction may be gone once the setting changed
    // This may destroy the widget, so from here on the code uses local copies and no member.
    preferences_.setHasOnboarded(true);
    // A name of nothing but spaces trims to empty and is handed over as no name; "  Ann " arrives
    // as "Ann".
    if (onFinish) onFinish(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}
