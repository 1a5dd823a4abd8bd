#pragma once

#include <map>
#include <string>

// The relaunch after the application copied itself into the applications
// folder ("--mode relaunch"):
//
//   orlune-swap --mode relaunch --lock <file> --pid <application's pid>
//               --executable <installed program> --log <file>
//               [--finish-move <old install>]
//
// Waits up to 10 s for the application's lock (it goes on regardless, as
// the copy it starts then hands over to the old process and ends), starts
// the installed program (3 attempts, 1 s apart), passing --finish-move on
// when given, and checks once that it runs. Exit status 0 when it does.
int relaunchInstalled(const std::map<std::string, std::string>& options);
