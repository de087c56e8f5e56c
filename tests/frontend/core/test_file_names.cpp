// Names as the file system's bytes: how they are shown, listed, made absolute and replaced.
#include "file_names.h"
#include "file_policy.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kSjisName = "\x83\x65\x83\x58\x83\x67.c";  // テスト.c in Shift_JIS

bool WriteRaw(const QByteArray& path, const QByteArray& bytes)
{
    std::FILE* file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.constData(), 1, bytes.size(), file) == size_t(bytes.size());
    return std::fclose(file) == 0 && written;
}

QByteArray ReadRaw(const QByteArray& path)
{
    QByteArray bytes;
    if (std::FILE* file = std::fopen(path.constData(), "rb")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, file))
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// A temporary folder emptied by bytes: Qt cannot remove names that are not UTF-8.
struct RawFolder {
    QTemporaryDir dir;
    QByteArray path = QFile::encodeName(dir.path());
    ~RawFolder()
    {
        if (DIR* listing = opendir(path.constData())) {
            while (dirent* entry = readdir(listing))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    remove((path + '/' + entry->d_name).constData());
            closedir(listing);
        }
    }
};

TEST(FileNamesTest, NamesAreShownAsUtf8ElseCp932ElseWithStandIns)
{
    EXPECT_EQ(QStringLiteral("テスト.c"), DisplayName(kSjisName));
    EXPECT_EQ(QStringLiteral("テスト.c"), DisplayName(QStringLiteral("テスト.c").toUtf8()));
    EXPECT_EQ(QStringLiteral("a.c"), DisplayName("a.c"));
    EXPECT_EQ(QStringLiteral("\uFFFD.c"), DisplayName("\x81.c"));  // a lone lead byte: neither
}

TEST(FileNamesTest, AbsolutePathsAreCleanedLikeQtCleansText)
{
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    struct Case {
        QByteArray path;
        QByteArray absolute;
    } cases[] = {
        {"/a/b/../c.c", "/a/c.c"},     {"/a//./b/", "/a/b"}, {"/..", "/"}, {"x/" + kSjisName, here + "/x/" + kSjisName},
        {"./x/../y.c", here + "/y.c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.absolute, AbsolutePath(c.path)) << c.path.constData();
}

TEST(FileNamesTest, ListsCFilesByTheirBytesInShownOrder)
{
    RawFolder raw;
    ASSERT_TRUE(raw.dir.isValid());
    const QByteArray& folder = raw.path;
    for (const QByteArray& name : {QByteArray("b.C"), QByteArray("A.c"), kSjisName, QByteArray(".hidden.c"),
                                   QByteArray("notes.txt"), QByteArray("c.cc")})
        ASSERT_TRUE(WriteRaw(folder + '/' + name, "x"));
    ASSERT_EQ(0, mkdir((folder + "/dir.c").constData(), 0700));
    ASSERT_EQ(0, symlink("A.c", (folder + "/link.c").constData()));
    ASSERT_EQ(0, symlink("gone", (folder + "/broken.c").constData()));
    EXPECT_EQ(QList<QByteArray>({"A.c", "b.C", "link.c", kSjisName}), CFileNames(folder));
}

TEST(FileNamesTest, ReplacingWritesTheNamedFileOrNothing)
{
    RawFolder raw;
    ASSERT_TRUE(raw.dir.isValid());
    const QByteArray& folder = raw.path;
    const QByteArray file = folder + '/' + kSjisName;
    ASSERT_TRUE(WriteRaw(file, "old"));
    ASSERT_EQ(0, chmod(file.constData(), 0640));
    ASSERT_EQ(0, symlink(kSjisName.constData(), (folder + "/link.c").constData()));

    EXPECT_TRUE(ReplaceFile(folder + "/link.c", "new"));  // through the link, which stays one
    EXPECT_EQ(QByteArray("new"), ReadRaw(file));
    struct stat info;
    ASSERT_EQ(0, lstat((folder + "/link.c").constData(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(0, stat(file.constData(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);

    ASSERT_EQ(0, chmod(file.constData(), 0444));
    EXPECT_FALSE(ReplaceFile(file, "newer"));  // nobody may write it
    EXPECT_EQ(QByteArray("new"), ReadRaw(file));
    EXPECT_EQ(QList<QByteArray>({"link.c", kSjisName}), CFileNames(folder));  // nothing left beside it
}

}  // namespace
