#pragma once

#include "menubar/status_item.h"
#include "platform/session/session_facts.h"

#include <memory>

// The item chooseTrayBackend() picks from `facts`: the desktop's tray
// (TrayStatusItem), or an item that keeps its picture and tooltip and is
// shown nowhere.
std::unique_ptr<StatusItem> loadStatusItem(const SessionFacts& facts = SessionFacts::current());
