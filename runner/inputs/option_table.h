// A command line as a table of rows, each option's names, effect and help together; the runner
// (options.cpp) and the language server (lsp/server_options.cpp) each parse theirs with it.
// Spellings: "--name value", "--name=value", a short name alone or, when it takes a value,
// joined to it ("-j4"); "--" ends the options, and "-" alone is an operand.
#ifndef VELTRO_CLI_OPTION_TABLE_H
#define VELTRO_CLI_OPTION_TABLE_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

// Each option sets one of: a switch (no value), a text that may not be empty, or whatever its
// setter makes of the value (false: the value is wrong). A program's rows are in the order its
// --help lists them.
template <typename Target> struct OptionRow {
    const char* name;
    const char* shortName;
    bool Target::*flag;
    QString Target::*text;
    bool (*set)(const QString& value, Target* target);
    const char* help;                  // its lines in --help
    QByteArray (*helpOf)() = nullptr;  // or these, when they name what the program knows
};

enum class OptionProblem {
    Unknown,       // no row has the name
    TakesNoValue,  // a switch given "=value"
    MissingValue,  // the last argument, with no value after it
    BadValue,      // refused by its row
    NotAnOption,   // an operand the program refused
    NotTaken       // a row this command does not take (a subcommand's own options)
};

// What is wrong, for the program to say in its own words.
struct OptionError {
    OptionProblem problem;
    QString arg;    // the argument as given
    QString name;   // the option's name, without a value joined to it
    QString value;  // BadValue
};

// Fills *target from `args`; each operand goes to `operand` with its index in `args` (false
// refuses it); `takes`, when given, says which rows this command takes. False with *error set at
// the first argument that is wrong.
template <typename Target, size_t N>
bool ParseOptionRows(const OptionRow<Target> (&rows)[N], const QStringList& args, Target* target,
                     const std::function<bool(int index)>& operand, OptionError* error,
                     const std::function<bool(const OptionRow<Target>& row)>& takes = nullptr)
{
    const auto find = [&rows](const QString& arg) -> const OptionRow<Target>* {
        for (const OptionRow<Target>& row : rows)
            if (arg == QLatin1String(row.name) || (row.shortName && arg == QLatin1String(row.shortName)))
                return &row;
        return nullptr;
    };
    const auto fail = [error](OptionProblem problem, const QString& arg, const QString& name, const QString& value) {
        *error = OptionError{problem, arg, name, value};
        return false;
    };
    bool endOfOptions = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& given = args[i];
        QString arg = given;
        if (endOfOptions || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            if (!operand(i))
                return fail(OptionProblem::NotAnOption, given, given, QString());
            continue;
        }
        if (arg == QLatin1String("--")) {
            endOfOptions = true;
            continue;
        }
        QString value;
        bool inlineValue = false;
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            value = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            arg = arg.left(arg.indexOf(QLatin1Char('=')));
            inlineValue = true;
        } else if (!arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            // A short name joined to its value, for the short names that take one.
            const OptionRow<Target>* shortRow = find(arg.left(2));
            if (shortRow && !shortRow->flag) {
                value = arg.mid(2);
                arg = arg.left(2);
                inlineValue = true;
            }
        }
        const OptionRow<Target>* row = find(arg);
        if (!row)
            return fail(OptionProblem::Unknown, given, arg, QString());
        if (takes && !takes(*row))
            return fail(OptionProblem::NotTaken, given, arg, QString());
        if (row->flag) {
            if (inlineValue)
                return fail(OptionProblem::TakesNoValue, given, arg, value);
            target->*row->flag = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return fail(OptionProblem::MissingValue, given, arg, QString());
            value = args[++i];
        }
        if (row->text ? value.isEmpty() : !row->set(value, target))
            return fail(OptionProblem::BadValue, given, arg, value);
        if (row->text)
            target->*row->text = value;
    }
    return true;
}

// The rows' lines of --help.
template <typename Target, size_t N> QByteArray OptionHelp(const OptionRow<Target> (&rows)[N])
{
    QByteArray help;
    for (const OptionRow<Target>& row : rows)
        help += row.help ? QByteArray(row.help) : row.helpOf();
    return help;
}

#endif
