// The help menu entry of every window.
#ifndef VELTRO_WINDOW_HELP_H
#define VELTRO_WINDOW_HELP_H

#include <QString>
#include <functional>

// Opens <ProgramFolder>/help/index.html in the desktop's viewer without waiting; when the
// page is missing nothing happens and nothing is shown. When the desktop cannot take it (no
// browser, or a program run as root, where browsers refuse to start), the page opens in a
// window of the program's own; when even that cannot read it, a message names the page.
void ShowHelp();

// The page ShowHelp would open, or the empty text when it is missing.
QString HelpPagePath();

// Opens a page of the user's (an HTML report) with the desktop's "open", or the replacement
// set below; false when it could not.
bool OpenPageOnTheDesktop(const QString& page);

// Replaces the desktop's "open", which answers whether the desktop took the page (tests
// record the page instead of starting a browser); an empty function restores the desktop's.
void SetHelpOpener(std::function<bool(const QString& page)> opener);

#endif
