#pragma once

#include <QString>

// Shows a file selected in the desktop's file manager
// (org.freedesktop.FileManager1 on the session bus, asynchronously); when no
// file manager answers, opens the folder that holds it instead.
namespace FileManagerReveal {
void reveal(const QString& file);
}
