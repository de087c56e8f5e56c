// Building blocks of the window layouts: a control gets its objectName, caption and twips
// geometry (TwipRect) in one call, so each constructor reads as the list of its controls.
#ifndef VELTRO_WINDOW_WIDGETS_H
#define VELTRO_WINDOW_WIDGETS_H

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRect>
#include <QString>

class QDialog;
class QLabel;
class QStatusBar;

// Names and places a control: what every control of a layout gets.
template <typename Control> Control* Place(Control* control, const QString& name, const QRect& geometry)
{
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
// A label framed as a sunken panel: the boxes that show a value, such as the file name.
QLabel* AddValueBox(QWidget* parent, const QString& name, const QRect& geometry);
// Panels and rules; QFrame's own default shadow is Plain.
QFrame* AddFrame(QWidget* parent, const QString& name, const QRect& geometry, QFrame::Shape shape = QFrame::StyledPanel,
                 QFrame::Shadow shadow = QFrame::Plain);
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry);

template <typename Window>
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
                       Window* window, void (Window::*slot)())
{
    QPushButton* button = AddButton(parent, name, caption, geometry);
    QObject::connect(button, &QPushButton::clicked, window, slot);
    return button;
}

// The strip atop the detail window and the source viewer: Picture1 holding the caption
// Label1 "解析ファイル名" and the value box Label2, which is returned.
QLabel* AddFileNameStrip(QWidget* client);
// The strip and its value box widen with the window.
void FollowFileNameStrip(QLabel* label2);

QMenu* AddMenu(QMenuBar* bar, const QString& name, const QString& title);

template <typename Window>
QAction* AddMenuAction(QMenu* menu, const QString& name, const QString& text, Window* window, void (Window::*slot)())
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, window, slot);
    return action;
}

// Every window's "ヘルプ(&H)" menu (HELP) with its entry HELPTOOL; the main window adds to it.
template <typename Window> QMenu* AddHelpMenu(QMenuBar* bar, Window* window, void (Window::*helpTool)())
{
    QMenu* help = AddMenu(bar, QStringLiteral("HELP"), QStringLiteral("ヘルプ(&H)"));
    AddMenuAction(help, QStringLiteral("HELPTOOL"), QStringLiteral("ヘルプ(&H)"), window, helpTool);
    return help;
}

// The area that holds a window's controls, sized in twips: its smallest size.
QWidget* AddClientArea(QWidget* parent, int widthTwips, int heightTwips);
// A dialog's StatusBar1; MakeResizable gives it its size grip.
QStatusBar* AddDialogStatusBar(QDialog* dialog);
// Stacks menu bar, client area and (when given) status bar without gaps; the dialog's size
// starts at theirs and does not go below it.
void StackDialog(QDialog* dialog, QMenuBar* menuBar, QWidget* client, QStatusBar* statusBar = nullptr);

// The busy pointer while it lives; Restore() ends it early, before a message that ends the work.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer() { Restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    void Restore();

private:
    bool active = true;
};

#endif
