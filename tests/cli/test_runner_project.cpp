// What travels with a repository and what a pull request needs: veltro.ini beside the sources,
// only the changed files, and the cache that makes a second run cheap.
#include "item_catalog.h"
#include "runner_harness.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <cstdio>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using RunnerProjectTest = RunnerTest;

// The delivered settings with only `item` enabled.
QByteArray SettingsWithOnly(int item)
{
    // Reads the settings file delivered with the program and rebuilds it line by line, so every
    // line other than the C00 item switches comes back unchanged.
    QFile file(QStringLiteral(VELTRO_APP_DIR "/inifile/Veltro.ini"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray out;
    // Splitting on '\n' alone leaves any '\r' on the end of each piece, so a CRLF file stays CRLF
    // once the pieces are joined again.
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.startsWith("C00"))
            line = line.left(7) + (line.mid(1, 5).toInt() == item ? "1" : "0") + (line.endsWith('\r') ? "\r" : "");
        out += line + '\n';
    }
    // The split leaves one empty piece after a final '\n', and the loop gives it a '\n' of its
    // own. For "a\nb\n" the loop builds "a\nb\n\n", and this chop restores "a\nb\n".
    out.chop(1);
    return out;
}

// Collects the item numbers of one file object of the JSON report, in report order. A file with no
// "items" array gives an empty list.
QList<int> Items(const QJsonValue& file)
{
    QList<int> items;
    for (const QJsonValue& item : file["items"].toArray())
        items.append(item["number"].toInt());
    return items;
}

TEST_F(RunnerProjectTest, NearestVeltroIniUpToTheRepositoryRootApplies)
{
    Write("veltro.ini", SettingsWithOnly(62));  // above the repository: never applies to it
    ASSERT_TRUE(QDir().mkpath(Path("repo/.git")));
    Write("repo/top.c", BadSource());
    Write("repo/sub/veltro.ini", SettingsWithOnly(164));
    Write("repo/sub/deeper/a.c", BadSource());
    Write("plain/b.c", BadSource());  // no repository: the current folder's file applies
    // With -v, standard error names the settings file each group uses, which is checked at the end
    // of this block. Exit code 1 follows from the findings in BadSource.
    const Outcome o = Run({"--format", "json", "-v", "repo", "plain"});
    EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
    QList<QJsonObject> files;  // in the order top.c, a.c, b.c
    // The nested loops pick the files in the listed order, whatever order the report uses. The
    // size check below proves that each path appears exactly once.
    for (const char* path : {"repo/top.c", "repo/sub/deeper/a.c", "plain/b.c"})
        for (const QJsonValue& file : QJsonDocument::fromJson(o.out).object()["files"].toArray())
            if (file["path"] == QLatin1String(path))
                files.append(file.toObject());
    ASSERT_EQ(3, files.size());
    const QString sub = QFileInfo(Path("repo/sub/veltro.ini")).absoluteFilePath();
    const QString outer = QFileInfo(Path("veltro.ini")).absoluteFilePath();
    // top.c has no veltro.ini between it and repo/.git, and the one above the repository is
    // ignored, so the delivered file applies with every item.
    EXPECT_EQ(QFileInfo(QStringLiteral(VELTRO_APP_DIR "/inifile/Veltro.ini")).absoluteFilePath().toStdString(),
              files[0]["settings"].toString().toStdString());
    EXPECT_EQ(kItemCount, Items(files[0]).size());
    // a.c lies below repo/sub, so the nearest veltro.ini switches on item 164 alone.
    EXPECT_EQ(sub.toStdString(), files[1]["settings"].toString().toStdString());
    EXPECT_EQ(QList<int>{164}, Items(files[1]));
    EXPECT_EQ(outer.toStdString(), files[2]["settings"].toString().toStdString());
    EXPECT_EQ(QList<int>{62}, Items(files[2]));
    EXPECT_TRUE(o.err.contains(sub.toUtf8())) << o.err.toStdString();

    // --settings wins over every veltro.ini.
    const QJsonArray forced = RunJson({"--settings", "repo/sub/veltro.ini", "repo", "plain"}, 1)["files"].toArray();
    // Every file, including top.c and plain/b.c, ends up with item 164 alone.
    for (const QJsonValue& file : forced)
        EXPECT_EQ(QList<int>{164}, Items(file));

    // A veltro.ini is a settings file like any: no report replaces it, and saved as UTF-8 it
    // is refused.
    const Outcome over = Run({"-o", "repo/sub/veltro.ini", "repo"});
    // Naming a settings file as the report output is refused with exit code 2, and the check below
    // shows the file was left as it was.
    EXPECT_EQ(2, over.exitCode);
    EXPECT_TRUE(over.err.contains("--output")) << over.err.toStdString();
    EXPECT_EQ(SettingsWithOnly(164), Read("repo/sub/veltro.ini"));
    // Writes a comment made of multibyte UTF-8 bytes ahead of a valid section, so only the
    // encoding can be the reason for the refusal.
    Write("repo/sub/veltro.ini", "; \xE8\xA8\xAD\xE5\xAE\x9A\n[CONFIG]\nC00164=1\n");
    const Outcome utf8 = Run({"repo"});
    EXPECT_EQ(2, utf8.exitCode);
    EXPECT_TRUE(utf8.err.contains("設定ファイルが UTF-8 で保存されています")) << utf8.err.toStdString();

    // Written by hand, it holds what it changes; beside the program, the program's own file
    // answers for the rest.
    Write("repo/sub/veltro.ini", "; no gets check here\n[config]\nc00164=0\n");
    const QJsonValue partial = Get(RunJson({"repo/sub/deeper/a.c"}, 1), "files/0");
    EXPECT_EQ(kItemCount - 1, Items(partial).size());
    EXPECT_FALSE(Items(partial).contains(164));
}

// In a parent every user may write (mode 1777, as /tmp), another user plants a .git and a
// veltro.ini turning item 164 off: neither decides anything for my tree, and each is named once.
TEST_F(RunnerProjectTest, AVeltroIniOrGitAnotherUserCouldPlantDecidesNothing)
{
    // chown to another uid needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "planting another user's files needs root";
    // The uid that the expected messages below name.
    const uid_t nobody = 65534;
    ASSERT_TRUE(QDir().mkpath(Path("shared/mine")));
    // Mode 1777 lets any user write in "shared", while the sticky bit keeps others from removing
    // each other's entries.
    ASSERT_EQ(0, chmod(QFile::encodeName(Path("shared")).constData(), 01777));
    Write("shared/mine/a.c", BadSource());
    Write("shared/mine/b.c", BadSource());
    const QString delivered = QFileInfo(QStringLiteral(VELTRO_APP_DIR "/inifile/Veltro.ini")).absoluteFilePath();
    struct Case {
        const char* name;
        std::function<void()> plant;
        QString settings;  // the settings file a.c is analysed with, relative to the test's folder
        QStringList said;  // what standard error names, once each
    } cases[] = {
        {"theirs: .git and veltro.ini",
         [&] {
             ASSERT_TRUE(QDir().mkpath(Path("shared/.git")));
             ASSERT_EQ(0, chown(QFile::encodeName(Path("shared/.git")).constData(), nobody, nobody));
             Write("shared/veltro.ini", SettingsWithOnly(62));
             ASSERT_EQ(0, chown(QFile::encodeName(Path("shared/veltro.ini")).constData(), nobody, nobody));
         },
         delivered,
         {"shared/.git: ほかの利用者 (uid 65534) のものなので、リポジトリのルートとみなしません",
          "shared/veltro.ini: ほかの利用者 (uid 65534) のものなので使いません"}},
        {"mine but writable by all",
         [&] {
             Write("shared/mine/veltro.ini", SettingsWithOnly(62));
             ASSERT_EQ(0, chmod(QFile::encodeName(Path("shared/mine/veltro.ini")).constData(), 0666));
         },
         delivered,
         {"shared/mine/veltro.ini: ほかの利用者も書き込めるので使いません"}},
        {"mine below their .git",
         [&] {
             ASSERT_TRUE(QDir().mkpath(Path("shared/.git")));
             ASSERT_EQ(0, chown(QFile::encodeName(Path("shared/.git")).constData(), nobody, nobody));
             Write("shared/mine/veltro.ini", SettingsWithOnly(164));
             ASSERT_EQ(0, chmod(QFile::encodeName(Path("shared/mine/veltro.ini")).constData(), 0644));
         },
         "shared/mine/veltro.ini",
         {"shared/.git: ほかの利用者 (uid 65534) のものなので、リポジトリのルートとみなしません"}},
        {"mine, and a .git of mine",
         [&] {
             ASSERT_TRUE(QDir().mkpath(Path("shared/mine/.git")));
             Write("shared/mine/veltro.ini", SettingsWithOnly(164));
         },
         "shared/mine/veltro.ini",
         {}},
    };
    // Both .git folders and both veltro.ini files are removed before each case, so no case sees
    // what an earlier one planted.
    for (const Case& c : cases) {
        for (const char* planted : {"shared/.git", "shared/mine/.git"})
            QDir(Path(planted)).removeRecursively();
        QFile::remove(Path("shared/veltro.ini"));
        QFile::remove(Path("shared/mine/veltro.ini"));
        c.plant();
        const Outcome o = Run({"--format", "json", "-v", "shared/mine"});
        const QJsonArray files = QJsonDocument::fromJson(o.out).object()["files"].toArray();
        ASSERT_EQ(2, files.size()) << c.name << "\n" << o.err.toStdString();
        // `delivered` is already absolute, while the other expected paths are relative to the test
        // folder and are made absolute to match the report.
        const QString expected = c.settings == delivered ? delivered : QFileInfo(Path(c.settings)).absoluteFilePath();
        EXPECT_EQ(expected.toStdString(), files[0]["settings"].toString().toStdString()) << c.name;
        // Item 164 is on in every case: the delivered file enables every item, and the kept
        // veltro.ini enables 164 alone.
        EXPECT_TRUE(Items(files[0]).contains(164)) << c.name;
        for (const QString& said : c.said)
            EXPECT_EQ(1, QString::fromUtf8(o.err).count(said)) << c.name << "\n" << o.err.toStdString();
        // When a case expects no message, neither refusal wording may appear at all. When it
        // expects some, at least one must appear.
        EXPECT_EQ(c.said.isEmpty(), !o.err.contains("使いません") && !o.err.contains("みなしません"))
            << c.name << "\n"
            << o.err.toStdString();
    }
}

// A veltro.ini written by hand: what the settings reader would take silently is refused with
// the file, the line and why; what is right applies. --settings keeps the program's reading.
TEST_F(RunnerProjectTest, AVeltroIniThatWouldBeMisreadIsRefusedWithItsLine)
{
    // repo/.git makes "repo" the repository root, so repo/veltro.ini is found without --settings.
    ASSERT_TRUE(QDir().mkpath(Path("repo/.git")));
    Write("repo/a.c", BadSource());
    // The absolute path of the file, since every expected message begins with it.
    const QString ini = QFileInfo(Path("repo")).absoluteFilePath() + "/veltro.ini";
    struct Case {
        QByteArray text;
        QString err;  // empty: taken, with item 164 as `has164`
        bool has164;
    } cases[] = {
        {"[CONFIG]\r\nC00164=2\r\n", ini + ":2: C00164 の値は 0 (解析しない) か 1 (解析する) です: 2", false},
        {"[CONFIG]\nC00164=-1\n", ini + ":2: C00164 の値は 0 (解析しない) か 1 (解析する) です: -1", false},
        {"[CONFIG]\nC00164=\n", ini + ":2: C00164 の値は 0 (解析しない) か 1 (解析する) です: ", false},
        {QByteArray("[CONFIG]\nC00164=0\0junk\n", 23), ini + ":2: NUL 文字があります", false},
        {"; x\n[CONFIG\nC00164=0\n", ini + ":2: 見出しが ] で閉じていません", false},
        {"[CONFIG]\nC00164 = 0\n", ini + ":2: C00164: = の前後に空白があると読まれません", false},
        {"[CONFIG]\r\nC00164=0\r\n", QString(), false},
        {"; comment\n\n[config]\nc00164=0\n", QString(), false},
        {"[CONFIG]\nC00164=1\n[ANALYSISNAME]\nN00164=x=2\n", QString(), true},
        {"[RADER]\nS00164=5\n", QString(), true},
    };
    for (const Case& c : cases) {
        Write("repo/veltro.ini", c.text);
        const Outcome o = Run({"--format", "json", "repo"});
        // Percent-encoding makes the CR, NUL and space bytes of the case readable in a failure
        // message.
        const std::string what = c.text.toPercentEncoding().toStdString();
        // A refused file ends the run with exit code 2 and no report, so the JSON check is
        // skipped.
        if (!c.err.isEmpty()) {
            EXPECT_EQ(2, o.exitCode) << what << "\n" << o.err.toStdString();
            EXPECT_TRUE(QString::fromUtf8(o.err).contains("veltro.ini の誤り: " + c.err)) << what << "\n"
                                                                                          << o.err.toStdString();
            continue;
        }
        // An accepted file still reports the findings of BadSource, hence exit code 1.
        EXPECT_EQ(1, o.exitCode) << what << "\n" << o.err.toStdString();
        EXPECT_EQ(c.has164, Items(Get(QJsonDocument::fromJson(o.out).object(), "files/0")).contains(164)) << what;
    }
    // Named with --settings, the file is read as the program reads its settings.
    Write("repo/veltro.ini", SettingsWithOnly(164).replace("C00164=1", "C00164=2"));
    const Outcome named = Run({"--settings", "repo/veltro.ini", "repo"});
    EXPECT_FALSE(named.err.contains("veltro.ini の誤り")) << named.err.toStdString();
}

class RunnerChangedTest : public RunnerTest {
public:
    // Runs git in the test folder. The user name, e-mail and signing are fixed with -c, so commits
    // succeed without any git configuration on the machine.
    void Git(const QStringList& args)
    {
        QProcess git;
        git.setWorkingDirectory(folder.path());
        git.start(QStringLiteral("git"),
                  QStringList{"-c", "user.name=t", "-c", "user.email=t@t", "-c", "commit.gpgsign=false"} + args);
        // Waits up to 60 seconds.
        ASSERT_TRUE(git.waitForFinished(60000));
        ASSERT_EQ(0, git.exitCode()) << git.readAllStandardError().toStdString();
    }
};

TEST_F(RunnerChangedTest, ChecksChangedAndUntrackedSourcesOnly)
{
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        GTEST_SKIP() << "git is not installed";
    Git({"init", "-q"});
    for (const char* name : {"same.c", "edited.c", "gone.c", "src/renamed_from.c"})
        Write(name, BadSource());
    // Ignores ignored.c, so the runner must skip it even though it is an untracked .c file.
    Write(".gitignore", "ignored.c\n");
    Git({"add", "."});
    Git({"commit", "-q", "-m", "first"});
    // After the first commit: edited.c is modified, new.c is untracked, ignored.c is ignored,
    // notes.txt is not C, gone.c is deleted and one file is renamed.
    Write("edited.c", CleanSource());
    Write("new.c", BadSource());
    Write("ignored.c", BadSource());
    Write("notes.txt", "not C\n");
    ASSERT_TRUE(QFile::remove(Path("gone.c")));
    Git({"mv", "src/renamed_from.c", "src/renamed_to.c"});

    QStringList checked;
    for (const QJsonValue& file : RunJson({"--changed-since", "HEAD"}, 1)["files"].toArray())
        checked << file["path"].toString();
    checked.sort();
    // same.c is unchanged, gone.c no longer exists, ignored.c is ignored and notes.txt is not .c,
    // so only these three files are checked. The list is sorted because the report order is not
    // what is being tested.
    EXPECT_EQ((QStringList{"edited.c", "new.c", "src/renamed_to.c"}), checked);

    // Named folders narrow the search.
    const QJsonObject inSrc = RunJson({"--changed-since", "HEAD", "src"}, 1);
    // Only src/renamed_to.c lies under src.
    EXPECT_EQ(1, inSrc["files"].toArray().size());

    // An unknown ref is an error with exit code 2 that names the ref.
    const Outcome bad = Run({"--changed-since", "no-such-ref", "."});
    EXPECT_EQ(2, bad.exitCode);
    EXPECT_TRUE(bad.err.contains("no-such-ref")) << bad.err.toStdString();

    // A change that touches no .c file has nothing to fail on.
    Git({"add", "-A"});
    Git({"commit", "-q", "-m", "second"});
    Write("notes.txt", "still not C\n");
    const Outcome none = Run({"--changed-since", "HEAD"});
    EXPECT_EQ(0, none.exitCode) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains("変更された .c ファイルはありません")) << none.err.toStdString();
}

// The ref the user gives is checked by git as a commit, never passed on where git could take it
// for an option; names travel as bytes; every repository a file lies in answers for that file.
TEST_F(RunnerChangedTest, TheRefIsACommitNeverAnOptionAndEachRepositoryAnswersForItsFiles)
{
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        GTEST_SKIP() << "git is not installed";
    // The path is built from raw bytes, so the name is not UTF-8 and is never converted through
    // QString.
    const QByteArray sjis = QFile::encodeName(folder.path()) + "/\x83\x65\x83\x58\x83\x67.c";  // テスト.c
    const auto writeSjis = [&](const QByteArray& bytes) {
        std::FILE* raw = std::fopen(sjis.constData(), "wb");
        ASSERT_TRUE(raw);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), raw);
        std::fclose(raw);
    };
    // Deletes the byte-named file when the test ends, even when an ASSERT returns early.
    struct Remove {
        QByteArray path;
        ~Remove() { std::remove(path.constData()); }
    } remove{sjis};
    Git({"init", "-q"});
    Write("victim.c", BadSource());
    Write("same.c", BadSource());
    writeSjis(BadSource());
    // A separate repository that is then added as the submodule "lib".
    QTemporaryDir upstream;
    for (const char* name : {"lib.c", "kept.c"}) {
        QFile file(upstream.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(BadSource());
    }
    Git({"-C", upstream.path(), "init", "-q"});
    Git({"-C", upstream.path(), "add", "."});
    Git({"-C", upstream.path(), "commit", "-q", "-m", "lib"});
    // git refuses to clone submodules over the file protocol unless protocol.file.allow is set.
    Git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", upstream.path(), "lib"});
    Git({"add", "-A"});
    Git({"commit", "-q", "-m", "first"});
    // The tag exists only in the outer repository, which the cases below rely on.
    Git({"tag", "v1"});
    writeSjis(BadSource() + "\n");
    Write("lib/lib.c", BadSource() + "\n");  // changed in the submodule since the recorded commit
    Write("lib/new.c", BadSource());         // untracked there
    Write("other/x.c", BadSource());         // a repository of its own, with no tag v1
    Git({"-C", "other", "init", "-q"});
    Git({"-C", "other", "add", "."});
    Git({"-C", "other", "commit", "-q", "-m", "other"});
    // x.c now differs from the HEAD of its own repository "other".
    Write("other/x.c", CleanSource());
    // A folder outside every repository, used for the case that needs a file in no repository.
    QTemporaryDir elsewhere;
    QFile loose(elsewhere.filePath("loose.c"));
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.write(BadSource());
    loose.close();

    // Collects the report's paths in report order, without sorting, so the expected lists also fix
    // the order.
    const auto checked = [this](const QStringList& args) {
        QStringList paths;
        for (const QJsonValue& file : RunJson(args, 1)["files"].toArray())
            paths << file["path"].toString();
        return paths;
    };
    // victim.c and same.c are unchanged. The submodule's files and other/x.c are each compared
    // within their own repository.
    EXPECT_EQ((QStringList{"lib/lib.c", "lib/new.c", "other/x.c", "テスト.c"}),
              checked({"--changed-since", "HEAD", "."}));
    EXPECT_EQ((QStringList{"lib/lib.c", "lib/new.c"}), checked({"--changed-since", "v1", "lib"}));

    struct Case {
        QStringList args;
        QString err;
    } cases[] = {
        {{"--changed-since=--output=victim.c", "."}, "--changed-since: 参照が正しくありません: --output=victim.c"},
        {{"--changed-since", "HEAD:victim.c", "."}, "HEAD:victim.c は"},
        {{"--changed-since", "v1", "."},
         "--changed-since: v1 は " + Path("other") + " のリポジトリのコミットではありません"},
        {{"--changed-since", "HEAD", elsewhere.filePath("loose.c")}, "loose.c は git のリポジトリの中にありません"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(2, o.exitCode) << c.args.join(' ').toStdString() << "\n" << o.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(o.err).contains(c.err)) << o.err.toStdString();
    }
    // None of the refused refs wrote anything over victim.c.
    EXPECT_EQ(BadSource(), Read("victim.c"));

    // Without git there is nothing to compare with: said, not taken for "nothing changed".
    QProcess noGit;
    noGit.setWorkingDirectory(folder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // PATH holds only a folder with no git in it, so the runner cannot find git.
    env.insert("PATH", elsewhere.path());
    noGit.setProcessEnvironment(env);
    noGit.start(VELTRO_CHECK, {"--changed-since", "HEAD", "."});
    ASSERT_TRUE(noGit.waitForFinished(60000));
    EXPECT_EQ(2, noGit.exitCode());
    EXPECT_TRUE(QString::fromUtf8(noGit.readAllStandardError()).contains("git が見つかりません"));
}

// "N ファイルはキャッシュから" of the -v line.
int Hits(const Outcome& o)
{
    // Reads the cache hit count from the -v line on standard error. When the line is missing the
    // test fails and 0 is returned, because an empty capture converts to 0.
    static const QRegularExpression hits(QStringLiteral("(\\d+) ファイルはキャッシュから"));
    const QRegularExpressionMatch m = hits.match(QString::fromUtf8(o.err));
    EXPECT_TRUE(m.hasMatch()) << o.err.toStdString();
    return m.captured(1).toInt();
}

TEST_F(RunnerProjectTest, CacheAnswersUnchangedFilesAndNothingElse)
{
    Write("a.c", BadSource());
    Write("b.c", CleanSource());
    // The same settings as the delivered file except that item 164 alone is on, with an extra CRLF
    // at the end.
    Write("other.ini", SettingsWithOnly(164) + "\r\n");
    const QStringList base{"--cache", "c", "-v", "--format", "json", "a.c", "b.c"};
    const Outcome first = Run(base);
    // The first run fills the cache and the second answers both files from it, with the same
    // report and the same exit code.
    EXPECT_EQ(0, Hits(first));
    const Outcome second = Run(base);
    EXPECT_EQ(2, Hits(second));
    EXPECT_EQ(first.out.toStdString(), second.out.toStdString());
    EXPECT_EQ(first.exitCode, second.exitCode);

    struct Case {
        QStringList args;
        int hits;
    } cases[] = {
        {{"--limits", ",35,"}, 0},
        {{"--items", "1,164"}, 0},
        {{"--input-encoding", "cp932"}, 0},
        {{"--settings", "other.ini"}, 0},
        {{"--settings", VELTRO_APP_DIR "/inifile/Veltro.ini"}, 2},  // the same settings, named
    };
    // Each extra option comes before the common arguments. Every option that changes what is
    // analysed, or how, must miss the cache.
    for (const Case& c : cases)
        EXPECT_EQ(c.hits, Hits(Run(c.args + base))) << c.args.join(' ').toStdString();

    // One added newline changes a.c, so only b.c is answered from the cache.
    Write("a.c", BadSource() + "\n");
    EXPECT_EQ(1, Hits(Run(base)));

    // Damaged entries (cut short, or one byte changed) are analysed again and replaced.
    QDirIterator entries(Path("c"), QDir::Files, QDirIterator::Subdirectories);
    int damaged = 0;
    while (entries.hasNext()) {
        QFile entry(entries.next());
        ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
        QByteArray bytes = entry.readAll();
        // The entries take turns: the first loses its last 10 bytes, the next has its middle
        // byte's lowest bit flipped, and so on.
        if (damaged++ % 2 == 0)
            bytes.chop(10);
        else
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
        // Rewrites the entry in place: truncate it, go back to the start, then write the changed
        // bytes.
        entry.resize(0);
        entry.seek(0);
        entry.write(bytes);
    }
    // At least two entries are needed so that both kinds of damage are tried.
    ASSERT_GE(damaged, 2);
    const Outcome repaired = Run(base);
    // Both damaged entries are misses, and the next run hits both again, which shows they were
    // replaced.
    EXPECT_EQ(0, Hits(repaired));
    EXPECT_EQ(2, Hits(Run(base)));

    // What the conversion said comes back with the outcome; strict conversion is another question.
    Write("sign.c", QByteArray("/* \xC2\xA9 */\n") + CleanSource());
    const QStringList sign{"--cache", "c", "-v", "--format", "json", "sign.c"};
    const Outcome replaced = Run(sign);
    const Outcome again = Run(sign);
    // The replacement and its report come back from the cache unchanged.
    EXPECT_EQ(1, Hits(again));
    EXPECT_TRUE(again.out.contains("「〓」")) << again.out.toStdString();
    EXPECT_EQ(replaced.out.toStdString(), again.out.toStdString());
    // Strict handling of unmappable characters misses the cache, and the conversion error ends the
    // run with exit code 2.
    const Outcome strict = Run(QStringList{"--unmappable", "error"} + sign);
    EXPECT_EQ(0, Hits(strict));
    EXPECT_EQ(2, strict.exitCode);

    // The default folder is the user's cache folder; --no-cache leaves it alone.
    Run({"--no-cache", "a.c"});
    EXPECT_FALSE(QFileInfo::exists(cache.filePath("veltro")));
    Run({"a.c"});
    EXPECT_TRUE(QFileInfo(cache.filePath("veltro")).isDir());
}

// A user made for the test (root only), removed with it.
class OtherUser {
public:
    // The process id in the name keeps runs at the same time from colliding.
    OtherUser() : name_(QStringLiteral("veltro-t%1").arg(getpid()))
    {
        // When not root, or when useradd fails, uid_ stays 0, and uid() == 0 means that no user
        // was made.
        if (geteuid() != 0 || QProcess::execute("useradd", {"--system", "--no-create-home", name_}) != 0)
            return;
        if (const passwd* entry = getpwnam(name_.toUtf8().constData()))
            uid_ = entry->pw_uid;
    }
    ~OtherUser()
    {
        // Deletes the user only when one was found after useradd.
        if (uid_ != 0)
            QProcess::execute("userdel", {name_});
    }
    uid_t uid() const { return uid_; }

private:
    QString name_;
    uid_t uid_ = 0;
};

// The entries of a cache folder (the marks under files/ left out).
QStringList Entries(const QString& cacheFolder)
{
    QStringList entries;
    // System and Hidden also list FIFOs, links and dot files, so nothing written into a refused
    // folder is missed.
    QDirIterator it(cacheFolder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QLatin1String("/files/")))
            entries << path;
    }
    return entries;
}

TEST_F(RunnerProjectTest, ACacheOthersCouldWriteIsNotUsedAndAnEntryAnswersOnlyForItsKey)
{
    Write("bad.c", BadSource());
    Write("ok.c", CleanSource());
    ASSERT_TRUE(QDir().mkpath(Path("real")));
    // "link" is a symbolic link to a real folder, which is refused as a cache even though its
    // target is fine.
    ASSERT_TRUE(QFile::link(Path("real"), Path("link")));
    ASSERT_TRUE(QDir().mkpath(Path("open")));
    ASSERT_EQ(0, chmod(QFile::encodeName(Path("open")).constData(), 0777));
    const OtherUser other;
    if (other.uid() != 0) {
        ASSERT_TRUE(QDir().mkpath(Path("theirs")));
        // Owned by the other user but not writable by group or others, so ownership alone is the
        // reason for the refusal.
        ASSERT_EQ(0, chown(QFile::encodeName(Path("theirs")).constData(), other.uid(), 0));
        ASSERT_EQ(0, chmod(QFile::encodeName(Path("theirs")).constData(), 0755));
    }
    struct Case {
        const char* folder;
        QString reason;
    } cases[] = {
        {"link", "リンクです"},
        {"open", "ほかの利用者も書き込めるフォルダです"},
        {"theirs", QStringLiteral("ほかの利用者 (uid %1) のフォルダです").arg(other.uid())},
    };
    for (const Case& c : cases) {
        // The "theirs" folder exists only when OtherUser could make a user.
        if (!QFileInfo::exists(Path(c.folder)))
            continue;  // another user needs root
        SCOPED_TRACE(c.folder);
        const Outcome o = Run({"--cache", c.folder, "-v", "bad.c", "ok.c"});
        EXPECT_EQ(1, o.exitCode);
        const QString said = QStringLiteral("キャッシュを使いません: %1: %2").arg(c.folder, c.reason);
        EXPECT_EQ(1, QString::fromUtf8(o.err).count(said)) << o.err.toStdString();
        // The run still analyses both files, and nothing is written into the refused folder.
        EXPECT_FALSE(o.err.contains("ファイルはキャッシュから")) << "the run goes on without it";
        EXPECT_EQ(QStringList(), Entries(Path(c.folder)));
    }

    // A private folder is made private; an entry put under another file's key, or no regular
    // file, is a miss, never an answer or a hang.
    EXPECT_EQ(0, Hits(Run({"--cache", "c", "-v", "ok.c"})));
    struct stat info;
    ASSERT_EQ(0, stat(QFile::encodeName(Path("c")).constData(), &info));
    // The runner creates the missing folder "c" with owner-only permissions.
    EXPECT_EQ(0700u, info.st_mode & 07777);
    const QStringList okEntry = Entries(Path("c"));
    ASSERT_EQ(1, okEntry.size());
    // A second run adds bad.c's entry. Removing ok.c's entry from the listing leaves exactly that
    // one.
    Run({"--cache", "c", "bad.c"});
    QStringList badEntry = Entries(Path("c"));
    badEntry.removeAll(okEntry[0]);
    ASSERT_EQ(1, badEntry.size());
    const QByteArray entryPath = QFile::encodeName(badEntry[0]);
    // Each plant replaces bad.c's entry with one of these: a copy of ok.c's entry, a FIFO that a
    // read would block on, a link to an endless device, or a link to ok.c's entry.
    const std::function<void()> plants[] = {
        [&] { ASSERT_TRUE(QFile::copy(okEntry[0], badEntry[0])); },
        [&] { ASSERT_EQ(0, mkfifo(entryPath.constData(), 0600)); },
        [&] { ASSERT_EQ(0, symlink("/dev/zero", entryPath.constData())); },
        [&] { ASSERT_EQ(0, symlink(QFile::encodeName(okEntry[0]).constData(), entryPath.constData())); },
    };
    for (const auto& plant : plants) {
        // Clears the previous plant first, since QFile::copy, mkfifo and symlink all fail when the
        // name already exists.
        unlink(entryPath.constData());
        plant();
        const Outcome o = Run({"--cache", "c", "-v", "--format", "json", "bad.c"});
        // Each planted entry is a miss, so bad.c is analysed again and its findings give exit code
        // 1.
        EXPECT_EQ(1, o.exitCode) << o.out.toStdString() << o.err.toStdString();
        EXPECT_EQ(0, Hits(o));
    }
}

// Each veltro.ini is a settings group of its own: what it asks the library for, and so its
// cache entries, never depends on the groups that were run before it.
TEST_F(RunnerProjectTest, AGroupsRequestIsItsOwnWhateverRanBefore)
{
    ASSERT_TRUE(QDir().mkpath(Path("repo/.git")));
    QByteArray shortFunctions = SettingsWithOnly(1);
    // Changes the value only in x's settings. The check below guards that the delivered file holds
    // "A00001=100".
    shortFunctions.replace("A00001=100", "A00001=50");
    ASSERT_TRUE(shortFunctions.contains("A00001=50"));
    Write("repo/x/veltro.ini", shortFunctions);
    Write("repo/x/a.c", BadSource());
    Write("repo/y/veltro.ini", SettingsWithOnly(164));
    Write("repo/y/b.c", BadSource());
    const Outcome both = Run({"--cache", "c", "-v", "--format", "json", "repo/x", "repo/y"});
    EXPECT_EQ(0, Hits(both));
    const Outcome alone = Run({"--cache", "c", "-v", "--format", "json", "repo/y"});
    // y's entry written during the run with both groups is hit when y runs alone, so x's settings
    // never reached y's request. The report also keeps item 164 alone.
    EXPECT_EQ(1, Hits(alone));
    const QJsonArray files = QJsonDocument::fromJson(alone.out).object()["files"].toArray();
    ASSERT_EQ(1, files.size());
    EXPECT_EQ(QList<int>{164}, Items(files[0]));
}

TEST_F(RunnerProjectTest, RunnersSharingACacheLeaveItWhole)
{
    for (int i = 0; i < 30; ++i)
        Write(QStringLiteral("f%1.c").arg(i), i % 2 ? BadSource() : CleanSource() + QByteArray(i, '\n'));
    const QStringList args{"--cache", "shared", "-v", "--format", "json", "."};
    // mid(3) drops "--cache", "shared" and "-v", so the reference report comes from a run without
    // a cache.
    const QByteArray expected = Run(QStringList{"--no-cache"} + args.mid(3)).out;
    QList<QProcess*> runners;
    for (int r = 0; r < 3; ++r) {
        auto* p = new QProcess;
        p->setWorkingDirectory(folder.path());
        // Three runners start at once on the same cache folder, each with one job.
        p->start(QStringLiteral(VELTRO_CHECK), QStringList{"-j", "1"} + args);
        runners.append(p);
    }
    for (QProcess* p : runners) {
        EXPECT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(expected.toStdString(), p->readAllStandardOutput().toStdString());
        delete p;
    }
    const Outcome after = Run(args);
    // A later run answers all 30 files from the cache with the same report, so the concurrent
    // writes left every entry whole.
    EXPECT_EQ(30, Hits(after));
    EXPECT_EQ(expected.toStdString(), after.out.toStdString());
}

}  // namespace
