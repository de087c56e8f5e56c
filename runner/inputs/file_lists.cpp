/*
 * Reads the two kinds of file list the runner accepts, a compile database and a plain list of
 * names, and turns each into paths. A small byte-level JSON reader walks the database. Entries'
 * `file` and `directory` strings are taken and every other value is passed over. Each kept entry
 * is resolved through its folder's links, made absolute, de-duplicated and shown relative to the
 * current folder when it lies below it. Plain lists come from a file or standard input, bounded by
 * the same size limit, and are split on line breaks or NUL bytes.
 */
#include "file_lists.h"

#include "file_names.h"
#include "file_policy.h"

#include <QSet>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The JSON of a compile database, read over its bytes: strings come back as bytes (escapes
// decoded to UTF-8, every other byte as it stands), since names need not be UTF-8 and a
// decoding reader would refuse them.
class JsonBytes {
public:
    // The reader keeps a reference to `text`, not a copy, so those bytes must outlive it; reading
    // starts at byte 0 with no error.
    explicit JsonBytes(const QByteArray& text) : s_(text) {}

    bool Fail(const QString& what)
    {
        // Only the first failure is kept, so a caller that fails again with its own words cannot
        // hide the reader's own message; the position is 1-based, so a failure at `at_` 0 reports
        // byte 1.
        if (error_.isEmpty())
            error_ = QStringLiteral("%1 (%2 バイト目)").arg(what).arg(at_ + 1);
        return false;
    }
    const QString& Error() const { return error_; }

    void Blank()
    {
        // These four bytes are JSON's only whitespace; anything else, a form feed for one, stops
        // the skip and is judged by whoever reads next.
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    // The next byte after blanks, consumed when it is `c`.
    bool Take(char c)
    {
        Blank();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool AtEnd()
    {
        Blank();
        return at_ == s_.size();
    }
    bool Peek(char c)
    {
        Blank();
        return at_ < s_.size() && s_[at_] == c;
    }

    bool String(QByteArray* out)
    {
        if (!Take('"'))
            return Fail(QStringLiteral("文字列がありません"));
        out->clear();
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"')
                return true;
            // Bytes 0x80 and above pass through untouched, which is what keeps non-UTF-8 names
            // intact.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail(QStringLiteral("文字列に制御文字があります"));
            if (c != '\\') {
                out->append(c);
                continue;
            }
            // A backslash as the very last byte leaves the loop and is reported as an unclosed
            // string.
            if (at_ >= s_.size())
                break;
            const char e = s_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/': out->append(e); break;
            case 'b': out->append('\b'); break;
            case 'f': out->append('\f'); break;
            case 'n': out->append('\n'); break;
            case 'r': out->append('\r'); break;
            case 't': out->append('\t'); break;
            case 'u': {
                char32_t code = 0;
                if (!Hex4(&code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00) {
                    char32_t low = 0;
                    if (at_ + 1 >= s_.size() || s_[at_] != '\\' || s_[at_ + 1] != 'u')
                        return Fail(QStringLiteral("サロゲートの対がありません"));
                    at_ += 2;
                    if (!Hex4(&low) || low < 0xDC00 || low > 0xDFFF)
                        return Fail(QStringLiteral("サロゲートの対がありません"));
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return Fail(QStringLiteral("サロゲートの対がありません"));
                }
                // The code point is stored as its UTF-8 bytes, so escaped and literal characters
                // end up alike in `out`.
                out->append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default: return Fail(QStringLiteral("文字列のエスケープが正しくありません"));
            }
        }
        return Fail(QStringLiteral("文字列が閉じていません"));
    }

    // Any value, passed over; nesting is bounded, so no input exhausts the stack.
    bool Skip(int depth = 0)
    {
        // Depth 0 is the value itself and every array or object adds one, so up to 201 levels of
        // nesting pass.
        const int kMaxDepth = 200;
        if (depth > kMaxDepth)
            return Fail(QStringLiteral("入れ子が深すぎます"));
        Blank();
        if (at_ >= s_.size())
            return Fail(QStringLiteral("値がありません"));
        const char c = s_[at_];
        if (c == '"') {
            QByteArray ignored;
            return String(&ignored);
        }
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++at_;
            // An empty array or object closes at once; otherwise values (and for objects, key and
            // colon first) repeat while a comma follows.
            if (Take(close))
                return true;
            do {
                if (c == '{') {
                    QByteArray key;
                    if (!String(&key) || !Colon())
                        return false;
                }
                if (!Skip(depth + 1))
                    return false;
            } while (Take(','));
            return Take(close) || Fail(QStringLiteral("%1 がありません").arg(QLatin1Char(close)));
        }
        // The literals are matched as a prefix of the remaining bytes, with no check of what
        // follows them.
        for (const char* word : {"true", "false", "null"})
            if (s_.mid(at_, static_cast<qsizetype>(std::strlen(word))) == word) {
                at_ += static_cast<qsizetype>(std::strlen(word));
                return true;
            }
        const qsizetype start = at_;
        // The NUL test is needed because `strchr` also finds the string's own terminator when
        // asked for a NUL byte, which would let a NUL count as part of a number.
        while (at_ < s_.size() && std::strchr("+-0123456789.eE", s_[at_]) && s_[at_] != '\0')
            ++at_;
        return at_ > start || Fail(QStringLiteral("値が正しくありません"));
    }

    bool Colon() { return Take(':') || Fail(QStringLiteral(": がありません")); }

private:
    bool Hex4(char32_t* code)
    {
        if (at_ + 4 > s_.size())
            return Fail(QStringLiteral("\\u の後に 16 進数 4 桁がありません"));
        bool ok = false;
        *code = static_cast<char32_t>(QByteArray(s_.constData() + at_, 4).toUInt(&ok, 16));
        // Each of the four bytes must also be a hex digit, so only exactly four hex digits pass,
        // whatever the number conversion alone would accept.
        for (qsizetype k = at_; k < at_ + 4; ++k)
            ok = ok && std::isxdigit(static_cast<unsigned char>(s_[k]));
        if (!ok)
            return Fail(QStringLiteral("\\u の後に 16 進数 4 桁がありません"));
        at_ += 4;
        return true;
    }

    const QByteArray& s_;
    qsizetype at_ = 0;
    QString error_;
};

// Within the list's bound, as a data file is read; standard input can be a pipe.
bool ReadStandardInput(QByteArray* bytes, QString* reason)
{
    bytes->clear();
    char buffer[65536];
    for (;;) {
        // A read cut short by a signal is simply retried; a zero-byte read is the end of input.
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (n == 0)
            return true;
        // The size is checked before appending, so the buffer never grows past `kReportFileLimit`.
        if (bytes->size() + n > kReportFileLimit) {
            *reason = QStringLiteral("大きすぎます (上限 %1 バイト)").arg(kReportFileLimit);
            return false;
        }
        bytes->append(buffer, n);
    }
}

QByteArray Absolute(const QByteArray& folder, const QByteArray& path)
{
    // A path beginning with "/" is kept as written; any other is joined to `folder`.
    return path.startsWith('/') ? path : JoinPath(folder, path);
}

}  // namespace

bool ParseCompileCommands(const QByteArray& json, const QByteArray& databaseFolder, const QByteArray& currentFolder,
                          QList<ListedFile>* files, QString* error)
{
    JsonBytes reader(json);
    // Callers pass an empty `what` when the reader has already failed; since the reader keeps its
    // first error, that earlier message is the one reported.
    const auto fail = [&](const QString& what) {
        reader.Fail(what);
        *error = QStringLiteral("コンパイルデータベースとして読めません: ") + reader.Error();
        return false;
    };
    if (!reader.Take('['))
        return fail(QStringLiteral("項目の配列ではありません"));
    QSet<QByteArray> seen;
    int entry = 0;
    // An empty array is a valid database that lists no files.
    if (!reader.Take(']')) {
        do {
            ++entry;
            if (!reader.Take('{'))
                return fail(QStringLiteral("項目 %1 がオブジェクトではありません").arg(entry));
            QByteArray file, directory;
            bool haveFile = false;
            if (!reader.Peek('}')) {
                do {
                    QByteArray key;
                    if (!reader.String(&key) || !reader.Colon())
                        return fail(QString());
                    // Keys other than "file" and "directory" are skipped whatever their value; if
                    // a key appears twice, the later string replaces the earlier one.
                    QByteArray* wanted = key == "file" ? &file : key == "directory" ? &directory : nullptr;
                    if (!wanted) {
                        if (!reader.Skip())
                            return fail(QString());
                        continue;
                    }
                    if (!reader.Peek('"'))
                        return fail(QStringLiteral("項目 %1 の %2 が文字列ではありません")
                                        .arg(entry)
                                        .arg(QString::fromLatin1(key)));
                    if (!reader.String(wanted))
                        return fail(QString());
                    haveFile = haveFile || wanted == &file;
                } while (reader.Take(','));
            }
            if (!reader.Take('}'))
                return fail(QStringLiteral("} がありません"));
            // An entry without `file`, or with an empty one, fails the whole database rather than
            // being skipped.
            if (!haveFile || file.isEmpty())
                return fail(QStringLiteral("項目 %1 に file がありません").arg(entry));
            // A name with a NUL in it would open another file than it names.
            if (file.contains('\0') || directory.contains('\0'))
                return fail(QStringLiteral("項目 %1 の名前に NUL 文字があります").arg(entry));
            // Entries whose name lacks the ".c" ending are passed over only after the checks
            // above, so a malformed entry still fails the read.
            if (!HasCExtension(FileNamePart(file)))
                continue;
            // A missing or empty `directory` stands for the database's own folder.
            const QByteArray folder = Absolute(databaseFolder, directory.isEmpty() ? QByteArray(".") : directory);
            // As the compiler opens it: from its folder through every link, so "../src/a.c" in
            // a folder reached by a link is beside the link's target, not beside the link. The
            // file's own name stays (a link there is the file policy's to judge); a folder that
            // does not exist leaves the name as written, for the read to report.
            const QByteArray written = Absolute(folder, file);
            // For "/a.c" the slash is at index 0, so the folder is taken as "/" rather than the
            // empty text before it.
            const qsizetype slash = written.lastIndexOf('/');
            const QByteArray physicalFolder = RealPath(slash == 0 ? QByteArray("/") : written.left(slash));
            const QByteArray path = physicalFolder.isEmpty()
                                        ? CleanPath(written)
                                        : CleanPath(JoinPath(physicalFolder, written.mid(slash + 1)));
            const QByteArray shown = AbsolutePath(path);
            // Duplicates are judged on the absolute form, so two entries that resolve to the same
            // file keep only the first, in database order.
            if (seen.contains(shown))
                continue;
            seen.insert(shown);
            // A trailing "/" is added first so that a current folder "/w" shows "/w/src/a.c" as
            // "src/a.c" but leaves "/wx/a.c" absolute.
            const QByteArray below = currentFolder.endsWith('/') ? currentFolder : currentFolder + '/';
            files->append({shown.startsWith(below) ? shown.mid(below.size()) : shown, path});
        } while (reader.Take(','));
        if (!reader.Take(']'))
            return fail(QStringLiteral("] がありません"));
    }
    // Blanks after the closing bracket are allowed; anything else fails the read.
    if (!reader.AtEnd())
        return fail(QStringLiteral("配列の後に余分なものがあります"));
    return true;
}

bool ReadCompileCommands(const QByteArray& path, const QByteArray& currentFolder, QList<ListedFile>* files,
                         QString* error)
{
    QByteArray bytes;
    QString reason;
    if (!ReadDataFile(path, kReportFileLimit, &bytes, &reason)) {
        *error = DisplayName(path) + QStringLiteral(": コンパイルデータベースを読めません: ") + reason;
        return false;
    }
    // Relative directories are resolved against the database's folder, not the current folder.
    const QByteArray folder = FolderPart(AbsolutePath(path));
    if (!ParseCompileCommands(bytes, folder, currentFolder, files, error)) {
        *error = DisplayName(path) + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

bool SplitFileList(const QByteArray& bytes, bool nulSeparated, QList<QByteArray>* names, QString* error)
{
    // A final separator ends the last name without producing an empty one, because the loop stops
    // once `start` reaches the size.
    const char end = nulSeparated ? '\0' : '\n';
    int line = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype stop = bytes.indexOf(end, start);
        if (stop < 0)
            stop = bytes.size();
        QByteArray name = bytes.mid(start, stop - start);
        start = stop + 1;
        ++line;
        if (!nulSeparated && name.endsWith('\r'))
            name.chop(1);
        if (name.isEmpty())
            continue;
        // Only line-separated lists can reach this, since NUL-separated pieces never hold a NUL.
        if (name.contains('\0')) {
            *error =
                QStringLiteral("%1 行目の名前に NUL 文字があります (NUL で区切った一覧には -0 を指定します)").arg(line);
            return false;
        }
        names->append(name);
    }
    return true;
}

bool ReadFileList(const QByteArray& path, bool nulSeparated, QList<QByteArray>* names, QString* error)
{
    QByteArray bytes;
    QString reason;
    // Only the exact name "-" means standard input; a file called "-" must be named another way,
    // such as "./-".
    const bool standardInput = path == "-";
    if (!(standardInput ? ReadStandardInput(&bytes, &reason) : ReadDataFile(path, kReportFileLimit, &bytes, &reason))) {
        *error = QStringLiteral("--files-from: %1 を読めません: %2")
                     .arg(standardInput ? QStringLiteral("標準入力") : DisplayName(path), reason);
        // A pipe's place is standard input; a named one would be waited on.
        if (!standardInput && reason.startsWith(QStringLiteral("通常のファイルではありません")))
            *error += QStringLiteral(" (パイプからは --files-from - で標準入力に渡します)");
        return false;
    }
    if (!SplitFileList(bytes, nulSeparated, names, error)) {
        *error = QStringLiteral("--files-from: %1: %2")
                     .arg(standardInput ? QStringLiteral("標準入力") : DisplayName(path), *error);
        return false;
    }
    return true;
}
