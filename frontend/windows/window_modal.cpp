#include "window_modal.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::function<void(QDialog*)>& ModalRunner()
{
    static std::function<void(QDialog*)> runner;
    return runner;
}

}  // namespace

QWidget* MessageOwner()
{
    // The modal stack does not depend on the desktop giving focus (a session without a window
    // manager activates nothing), so the window on top of it comes first.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* owner = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip ||
            qobject_cast<QMessageBox*>(widget))
            continue;
        // The main window, else any window that is showing.
        if (qobject_cast<QMainWindow*>(widget))
            return widget;
        owner = widget;
    }
    return owner;
}

void RunModal(QDialog* dialog)
{
    if (ModalRunner())
        ModalRunner()(dialog);
    else
        dialog->exec();
}

void SetModalRunner(std::function<void(QDialog* dialog)> runner)
{
    ModalRunner() = std::move(runner);
}

MessageAnswer ShowMessageBox(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons)
{
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None: break;
    case MessageIcon::Information: boxIcon = QMessageBox::Information; break;
    case MessageIcon::Warning: boxIcon = QMessageBox::Warning; break;
    case MessageIcon::Critical: boxIcon = QMessageBox::Critical; break;
    case MessageIcon::Question: boxIcon = QMessageBox::Question; break;
    }
    if (buttons == MessageButtons::SaveDiscardCancel) {
        QMessageBox box(boxIcon, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                        MessageOwner());
        box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("保存しない"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() == box.button(QMessageBox::Save))
            return MessageAnswer::Save;
        return box.clickedButton() == box.button(QMessageBox::Discard) ? MessageAnswer::Discard : MessageAnswer::Cancel;
    }
    QMessageBox box(boxIcon, title, text,
                    buttons == MessageButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    MessageOwner());
    box.setDefaultButton(QMessageBox::Ok);
    if (buttons == MessageButtons::OkCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Closing the box otherwise counts as its escape button: Cancel when there is one.
    return box.clickedButton() == box.button(QMessageBox::Ok) ? MessageAnswer::Ok : MessageAnswer::Cancel;
}
