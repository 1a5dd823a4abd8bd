/*
 * Ties a capsule button to a popover over one filter id that lives in OrluneState. A pick in the
 * strip is written to the state, whose filterIDChanged signal then runs sync(), so the capsule and
 * an open strip follow a pick and an outside change by the same path. The popover's closed signal
 * turns the chevron back, so a close that did not come through setOpen() reaches the capsule too.
 */
#include "camera_ui/look_pickers/filter_button.h"

#include "camera_ui/look_pickers/look_capsule_button.h"
#include "core/look_catalogue.h"
#include "core/orlune_state.h"
#include "ui/controls/filter_strip.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/sheets/popover.h"

#include <QLabel>
#include <QVBoxLayout>

FilterButton::FilterButton(OrluneState& state, WindowSession session, QWidget* parent)
    : QWidget(parent),
      state_(state),
      capsule_(new LookCapsuleButton(QStringLiteral("camera.filters"), this)),
      popover_(new Popover(this, Popover::Side::above, kPopoverWidth, session)) {
    setAttribute(Qt::WA_TranslucentBackground);
    capsule_->setAccessibleName(tr("Filter"));
    connect(capsule_, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    // The capsule is the connection's context object, which lets the destructor find this
    // connection by its receiver.
    connect(popover_, &Popover::closed, capsule_, [this] { capsule_->setOpen(false); });
    connect(&state_, &OrluneState::filterIDChanged, this, &FilterButton::sync);
    // No change signal has arrived yet, so the first name and highlight are fetched here.
    sync();
}

FilterButton::~FilterButton() { disconnect(popover_, nullptr, capsule_, nullptr); }

bool FilterButton::isOpen() const { return popover_->isOpen(); }

void FilterButton::setOpen(bool open) {
    if (open == isOpen()) return;
    if (open) {
        // The strip is built afresh for each opening.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        column->setSpacing(8);
        auto* title = new QLabel(tr("FILTER"));
        title->setFont(captionFont(title, 9, QFont::ExtraBold, 1));
        setInk(title, Palette::dim().in(this));
        column->addWidget(title);
        strip_ = new FilterStrip;
        // Selected before the connection below is made, so the initial selection cannot come back
        // as a pick.
        strip_->setSelected(state_.filterID());
        connect(strip_, &FilterStrip::chosen, this, [this](const QString& id) { state_.setFilterID(id); });
        column->addWidget(strip_);
        popover_->setContent(content);
        popover_->open();
    } else {
        popover_->close();
    }
    capsule_->setOpen(open);
}

void FilterButton::sync() {
    const QString id = state_.filterID();
    capsule_->setName(FilterPreset::preset(id).name);
    capsule_->setHighlighted(id != QLatin1String("none"));
    // The strip is null before the first opening. A closed strip is skipped because the next
    // opening builds a new one from the current id.
    if (strip_ && isOpen()) strip_->setSelected(id);
    // The size hint is the capsule's, whose width depends on the name just set, so the surrounding
    // layout has to ask again.
    updateGeometry();
}

QSize FilterButton::sizeHint() const { return capsule_->sizeHint(); }

void FilterButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    capsule_->setGeometry(rect());
}
