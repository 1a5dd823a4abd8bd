#include "screen_ui/screen_screen.h"

#include "screen/region_picker.h"
#include "screen_ui/desktop_hygiene.h"

ScreenScreen::ScreenScreen(const Models& models, QWidget* parent)
    : QWidget(parent), models_(models), regionPicker_(new RegionPicker(this)), hygiene_(new DesktopHygiene(this)) {
    setObjectName(QStringLiteral("screenScreen"));
}
