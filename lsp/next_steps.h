// What a user does next with a finding: reads about its item (hover) or accepts it in the
// source (code actions that write the runner's suppression comments).
#ifndef VELTRO_LSP_NEXT_STEPS_H
#define VELTRO_LSP_NEXT_STEPS_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

// Each item's section of the help page (<h4 id="item-N"> up to the next heading) as Markdown.
QHash<int, QString> HelpSections(const QByteArray& html);

// The findings published on `line` (0-based): each item's name, the message, the advice and
// the help page's section; null when the line has none.
nlohmann::json HoverAt(const nlohmann::json& published, const std::string& text, int line,
                       const std::function<QString(int)>& itemName, const QHash<int, QString>& helpSections);

// "この行の指摘を抑止" and "このファイルで抑止" for the findings published on lines
// first..last (0-based) of `text`, as workspace edits that write the comments the runner
// reads, in the document's comment style and line ends.
nlohmann::json SuppressionActions(const std::string& uri, const std::string& text, const nlohmann::json& published,
                                  int first, int last);

#endif
