// The one way the front end shows a message box. Windows install the real dialog, tests a
// recorder that answers, and without either the text goes to standard error.
#ifndef VELTRO_MESSAGE_H
#define VELTRO_MESSAGE_H

#include <QString>
#include <functional>

enum class MessageIcon { None, Information, Warning, Critical, Question };
// SaveDiscardCancel: "保存" / "保存しない" / "キャンセル", before unsaved edits would be lost.
enum class MessageButtons { Ok, OkCancel, SaveDiscardCancel };
enum class MessageAnswer { Ok, Cancel, Save, Discard };

using MessageBoxFunction =
    std::function<MessageAnswer(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons)>;

// Replaces the message-box function; an empty function restores the standard-error one.
void SetMessageBoxFunction(MessageBoxFunction function);

MessageAnswer ShowMessage(const QString& text, const QString& title, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok);

// Through `show` when there is one, else ShowMessage.
MessageAnswer ShowMessage(const MessageBoxFunction& show, const QString& text, const QString& title, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok);

// The standard-error one: "title: text" on a line; a question is taken as declined. For the
// programs without windows, which hand it on rather than install it.
MessageAnswer MessageToStandardError(const QString& text, const QString& title, MessageIcon icon,
                                     MessageButtons buttons);

#endif
