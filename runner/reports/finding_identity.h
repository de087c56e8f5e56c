// One finding as the baseline, fingerprints and comparisons know it, so that lines moved above
// or inside its function do not make it another finding: the file's path, the item, the text of
// the line it points at with blanks collapsed, the message without the numbers that only say
// where other lines are (item 1's function length, item 42's line of the recursive call), and
// which of the file's findings with all of these alike it is. A verdict on the whole file (its
// comment rate, its brace counts) is known by path and item alone.
#ifndef VELTRO_CLI_FINDING_IDENTITY_H
#define VELTRO_CLI_FINDING_IDENTITY_H

#include <QHash>
#include <QList>
#include <QString>

struct FileReport;

struct FindingIdentity {
    QString key;         // path, item, text and message; alike for findings that differ in occurrence only
    int occurrence = 0;  // how many findings of the file with this key came before it

    // A hex digest of the whole identity (SARIF's partialFingerprints, GitLab's fingerprint).
    QString Fingerprint() const;
};

// The line's text as the identity takes it: blanks collapsed, none at either end.
QString NormalisedText(const QString& line);
// The message as the identity takes it: a number that moves with other lines becomes "#".
QString NormalisedMessage(int item, const QString& message);

// Gives the identities of one file's findings in the order they come.
class FindingIdentities {
public:
    explicit FindingIdentities(QString path) : path_(std::move(path)) {}
    // line 0: a verdict on the whole file; lineText: the analysed line it points at.
    FindingIdentity Next(int item, int line, const QString& message, const QString& lineText);
    // The key alone, for what counts occurrences itself (the baseline).
    static QString Key(const QString& path, int item, int line, const QString& message, const QString& lineText);

private:
    QString path_;
    QHash<QString, int> seen_;
};

// Every finding of a report in the report's order (items, then their findings), the lines taken
// from those the report carries.
QList<FindingIdentity> IdentitiesOf(const QString& path, const FileReport& report);

#endif
