// Opening windows modally and showing real message boxes, each behind a seam: the program
// runs dialogs with exec(), tests install runners that inspect a dialog and return at once,
// so no modal event loop ever runs in a test.
#ifndef VELTRO_WINDOW_MODAL_H
#define VELTRO_WINDOW_MODAL_H

#include "message.h"

#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Runs `dialog` modally (exec()) unless a test runner is installed, which gets it instead.
void RunModal(QDialog* dialog);
// An empty function restores exec().
void SetModalRunner(std::function<void(QDialog* dialog)> runner);

// Calls one of the window hooks (window_hooks.h), or, while a test interceptor is installed,
// hands its name ("OpenDetailWindow", ...) to the interceptor instead.
void CallWindowHook(const char* name, void (*hook)(QWidget*), QWidget* parent);
void SetWindowHookInterceptor(std::function<void(const QString& name, QWidget* parent)> interceptor);

// The program's message box: QMessageBox with the text, title, icon and buttons asked for.
MessageAnswer ShowMessageBox(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons);

#endif
