// Running windows modally and showing real message boxes, each behind a seam: the program
// runs dialogs with exec(), tests install runners that inspect a dialog and return at once,
// so no modal event loop ever runs in a test. Windows open through their hooks
// (window_hooks.h), which run them here.
#ifndef VELTRO_WINDOW_MODAL_H
#define VELTRO_WINDOW_MODAL_H

#include "message.h"

#include <QString>
#include <functional>

class QDialog;

// Runs `dialog` modally (exec()) unless a test runner is installed, which gets it instead.
void RunModal(QDialog* dialog);
// An empty function restores exec().
void SetModalRunner(std::function<void(QDialog* dialog)> runner);

class QWidget;

// The window a message box belongs to and opens centred on: the top modal window, else the
// active one, else the main window; nullptr when none is showing.
QWidget* MessageOwner();

// The program's message box: QMessageBox with the text, title, icon and buttons asked for.
MessageAnswer ShowMessageBox(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons);

#endif
