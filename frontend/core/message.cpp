#include "message.h"

#include <cstdio>

namespace {

MessageAnswer WriteToStandardError(const QString& text, const QString& title, MessageIcon, MessageButtons buttons)
{
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    // Nobody can answer: a question is taken as declined.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

MessageBoxFunction& Current()
{
    static MessageBoxFunction function = WriteToStandardError;
    return function;
}

}  // namespace

void SetMessageBoxFunction(MessageBoxFunction function)
{
    Current() = function ? std::move(function) : MessageBoxFunction(WriteToStandardError);
}

MessageAnswer ShowMessage(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons)
{
    return Current()(text, title, icon, buttons);
}
