#include "screen_ui/screen_screen.h"

#include "screen_ui/desktop_hygiene.h"
#include "screen_ui/region_picker.h"

ScreenScreen::ScreenScreen(const Models& models, QWidget* parent)
    : QWidget(parent), models_(models), regionPicker_(new RegionPicker(models.capture, models.preferences, this)), hygiene_(new DesktopHygiene(this)) {
    setObjectName(QStringLiteral("screenScreen"));
}
