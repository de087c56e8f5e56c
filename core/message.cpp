/*
 * Sends every message box through one replaceable function kept in a function-local static, which
 * starts as the standard-error writer. SetMessageBoxFunction swaps that function, and the second
 * ShowMessage uses a caller's own function before the installed one.
 */
#include "message.h"

#include <cstdio>

MessageAnswer MessageToStandardError(const QString& text, const QString& title, MessageIcon, MessageButtons buttons)
{
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    // Nobody can answer: a question is taken as declined.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

namespace {

MessageBoxFunction& Current()
{
    static MessageBoxFunction function = MessageToStandardError;
    return function;
}

}  // namespace

void SetMessageBoxFunction(MessageBoxFunction function)
{
    // Calling an empty std::function throws std::bad_function_call, so an empty argument puts the
    // standard-error writer back instead.
    Current() = function ? std::move(function) : MessageBoxFunction(MessageToStandardError);
}

MessageAnswer ShowMessage(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons)
{
    return Current()(text, title, icon, buttons);
}

MessageAnswer ShowMessage(const MessageBoxFunction& show, const QString& text, const QString& title, MessageIcon icon,
                          MessageButtons buttons)
{
    return show ? show(text, title, icon, buttons) : ShowMessage(text, title, icon, buttons);
}
