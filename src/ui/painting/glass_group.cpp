/*
 * Hosts one content widget in a layout without margins or spacing, so the content fills the whole
 * group.
 */
#include "ui/painting/glass_group.h"

#include <QVBoxLayout>

GlassGroup::GlassGroup(double spacing, QWidget* content, QWidget* parent)
    : QWidget(parent), spacing_(spacing), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}
