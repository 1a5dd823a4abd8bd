#pragma once

#include "core/preference_choices.h"

#include <QString>

// A tab's name and symbol as the tab bar and the side column show them.
QString title(NavTab tab);   // "Camera", "Photos", "Screen", "Settings"
QString symbol(NavTab tab);  // the symbol name, see SymbolIcons
