// Windows that grow: each control follows its parent's growth by fractions of it, so the
// twips layouts stay the first-run (and smallest) sizes; sizes and positions are remembered
// per user between runs.
#ifndef VELTRO_WINDOW_LAYOUT_H
#define VELTRO_WINDOW_LAYOUT_H

#include <QString>
#include <QVariant>

class QTableWidget;
class QWidget;

// When the parent grows by (dx, dy), `control` moves by (moveX·dx, moveY·dy) and grows by
// (growX·dx, growY·dy) from where it was placed.
void Follow(QWidget* control, double moveX, double growX, double moveY, double growY);
// The common cases: stretched both ways, and pinned to the right / bottom edges.
inline void FillRoom(QWidget* control)
{
    Follow(control, 0, 1, 0, 1);
}

// `column` of `grid` takes whatever width the grid gains beyond its placed width.
void StretchColumn(QTableWidget* grid, int column);

// No button of `window` is pressed by Return unless it is made the default on purpose.
void DisableAutoDefault(QWidget* window);

// A top-level window that can grow beyond its laid-out size (which becomes its smallest),
// reopening at the size and place it had when last closed under `key`.
void MakeResizable(QWidget* window, const char* key);

// The objectName of a window's client area (AddClientArea), the part that gives up room on a
// small screen.
inline constexpr const char kClientAreaName[] = "veltro_client";
// Keeps `window` within the available room of its screen: no larger than it (the client area
// and its followers give up what is missing, down to half), and placed inside it. Resizable
// windows do it as they are shown.
void FitToScreen(QWidget* window);

// State of the windows (sizes, the last folder): windows.ini beside the settings file (the
// program folder's inifile/, or the user's config folder when installed), or the file set
// here (tests; empty restores the default).
void SetWindowStateFile(const QString& path);
QVariant WindowState(const QString& key);
void SetWindowState(const QString& key, const QVariant& value);

#endif
