#pragma once

class QWidget;
struct RootViewModels;

// Makes the screen tab with what it borrows of its neighbours: the shortcut
// texts, the editor and shortcuts sheets, and the widget snapshot.
QWidget* makeScreenTab(const RootViewModels& models, QWidget* parent);
