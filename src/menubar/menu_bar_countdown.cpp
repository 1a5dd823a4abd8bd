/*
 * Passes the countdown's reading and its start on to two hooks; without them it reads 0 and starts
 * nothing.
 */
#include "menubar/menu_bar_countdown.h"

MenuBarCountdown::MenuBarCountdown(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

int MenuBarCountdown::remaining() const { return hooks_.remaining ? hooks_.remaining() : 0; }

void MenuBarCountdown::begin(int seconds) {
    if (hooks_.begin) hooks_.begin(seconds);
}
