// Where a user points the report: standard output, a device, a pipe or a FIFO is written as it
// is, a regular file is replaced by rename, a failed write says why, and a writer killed
// outright leaves nothing a later run keeps.
#include "output_formats.h"
#include "runner_harness.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RunnerDestinationTest : public RunnerTest {
protected:
    QStringList Hidden() const
    {
        return QDir(folder.path())
            .entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static bool Is(const QString& path, mode_t type)
    {
        struct stat info;
        return lstat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IFMT) == type;
    }
};

TEST_F(RunnerDestinationTest, AStreamIsWrittenAsItIsAndNeverReplaced)
{
    Write("a.c", BadSource());
    const QByteArray report = Run({"--format", "json", "a.c"}).out;
    ASSERT_TRUE(report.startsWith("{")) << report.toStdString();
    ASSERT_EQ(0, mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600));
    // Each script runs in the test's folder; what it prints is the report as the reader got it.
    const struct {
        const char* script;
        const char* node;  // stays what it was
        mode_t type;
    } cases[] = {
        {"\"$0\" --format json -o - a.c", nullptr, 0},
        {"\"$0\" --format json -o /dev/stdout a.c", nullptr, 0},
        {"\"$0\" --format json -o /dev/stdout a.c > redirected; e=$?; cat redirected; rm redirected; exit $e", nullptr,
         0},
        {"\"$0\" --format json -o /dev/null a.c", "/dev/null", S_IFCHR},
        {"cat fifo & \"$0\" --format json -o fifo a.c; e=$?; wait; exit $e", "fifo", S_IFIFO},
        {"exec bash -c '\"$0\" --format json -o >(cat) a.c; e=$?; wait $!; exit $e' \"$0\"", nullptr, 0},
    };
    for (const auto& c : cases) {
        const Outcome o = Run({"-c", c.script, VELTRO_CHECK}, QStringLiteral("sh"));
        EXPECT_EQ(1, o.exitCode) << c.script << "\n" << o.err.toStdString();
        const bool discarded = c.node && QByteArray(c.node) == "/dev/null";
        EXPECT_EQ(discarded ? QByteArray() : report, o.out) << c.script;
        if (c.node) {
            EXPECT_TRUE(Is(c.node[0] == '/' ? QString(c.node) : Path(c.node), c.type)) << c.script;
        }
        EXPECT_EQ(QStringList(), Hidden()) << c.script;
        EXPECT_FALSE(QFile::exists(Path("-"))) << c.script;
    }
}

// Every format, into standard output and into a named device, on a full disk: the reason shows.
TEST_F(RunnerDestinationTest, AFullDiskGivesTheSystemsReasonInEveryFormat)
{
    Write("a.c", BadSource());
    ASSERT_EQ(1, Run({"--format", "json", "-o", "shard.json", "a.c"}).exitCode);
    const QString noSpace = QString::fromLocal8Bit(strerror(ENOSPC));
    const QStringList formats = QString::fromUtf8(FormatNames(FormatOrder::Rows)).split('|');
    ASSERT_GE(formats.size(), 10);
    for (const QString& format : formats) {
        const struct {
            QString script;
            QString err;
        } cases[] = {
            {"\"$0\" --format " + format + " a.c > /dev/full", "出力を書き込めません。標準出力: " + noSpace},
            {"\"$0\" --format " + format + " -o /dev/full a.c", "出力を書き込めません: /dev/full: " + noSpace},
            {"\"$0\" merge --format " + format + " shard.json > /dev/full",
             "出力を書き込めません。標準出力: " + noSpace},
        };
        for (const auto& c : cases) {
            const Outcome o = Run({"-c", c.script, VELTRO_CHECK}, QStringLiteral("sh"));
            EXPECT_EQ(2, o.exitCode) << c.script.toStdString();
            EXPECT_TRUE(QString::fromUtf8(o.err).contains(c.err)) << c.script.toStdString() << "\n"
                                                                  << o.err.toStdString();
        }
    }
}

}  // namespace
