/*
 * Builds window controls from twips geometry: the label, frame and button helpers create a control
 * under its parent, then name and place it through Place, and the file-name strip is built from
 * them. StackDialog stacks the menu bar, the client area and an optional status bar with no
 * margins or gaps. BusyPointer shows the wait cursor from construction until its first Restore.
 */
#include "window_widgets.h"

#include "window_layout.h"
#include "window_twips.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    return Place(new QLabel(text, parent), name, geometry);
}

QLabel* AddValueBox(QWidget* parent, const QString& name, const QRect& geometry)
{
    QLabel* box = AddLabel(parent, name, QString(), geometry);
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Sunken);
    return box;
}

QFrame* AddFrame(QWidget* parent, const QString& name, const QRect& geometry, QFrame::Shape shape,
                 QFrame::Shadow shadow)
{
    QFrame* frame = Place(new QFrame(parent), name, geometry);
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    return frame;
}

QLabel* AddFileNameStrip(QWidget* client)
{
    // Label1 and Label2 are children of the strip, so their twips are measured from the strip's
    // corner: Label2 at 1680 twips sits (1680 + 7) / 15 = 112 pixels in from the strip's left.
    QFrame* strip = AddFrame(client, QStringLiteral("Picture1"), TwipRect(120, 120, 9960, 480));
    AddLabel(strip, QStringLiteral("Label1"), QStringLiteral("解析ファイル名"), TwipRect(120, 120, 1440, 255));
    return AddValueBox(strip, QStringLiteral("Label2"), TwipRect(1680, 90, 8160, 300));
}

void FollowFileNameStrip(QLabel* label2)
{
    // The strip is reached as Label2's parent, since AddFileNameStrip made it so.
    Follow(label2->parentWidget(), 0, 1, 0, 0);
    Follow(label2, 0, 1, 0, 0);
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    return Place(new QPushButton(caption, parent), name, geometry);
}

QMenu* AddMenu(QMenuBar* bar, const QString& name, const QString& title)
{
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(name);
    return menu;
}

QWidget* AddClientArea(QWidget* parent, int widthTwips, int heightTwips)
{
    auto* client = new QWidget(parent);
    client->setObjectName(QString::fromLatin1(kClientAreaName));
    // The laid-out size is the smallest; windows may grow beyond it.
    client->setMinimumSize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    client->resize(client->minimumSize());  // the size its controls are placed in (see Follow)
    return client;
}

QStatusBar* AddDialogStatusBar(QDialog* dialog)
{
    auto* statusBar = new QStatusBar(dialog);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    return statusBar;
}

void StackDialog(QDialog* dialog, QMenuBar* menuBar, QWidget* client, QStatusBar* statusBar)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With setMenuBar the menu bar sits at the top of the layout, outside its stretching items, so
    // it takes no share of extra height.
    layout->setMenuBar(menuBar);
    layout->addWidget(client, 1);  // the room goes to the controls, not the status bar
    if (statusBar)
        layout->addWidget(statusBar);
    // The dialog's minimum size becomes the layout's minimum, which includes the client area's
    // minimum, so the dialog cannot shrink below the laid-out size.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

BusyPointer::BusyPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void BusyPointer::Restore()
{
    // The flag lets the destructor call Restore again after an early Restore, so the one cursor
    // the constructor pushed is popped exactly once.
    if (active) {
        QApplication::restoreOverrideCursor();
        active = false;
    }
}
