// Runs the built veltro-check as a user would: in a folder of the test's own, as a subprocess.
#ifndef VELTRO_TESTS_RUNNER_HARNESS_H
#define VELTRO_TESTS_RUNNER_HARNESS_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

// The value at a path of keys and indexes, "runs/0/tool/driver".
inline QJsonValue Get(QJsonValue value, const QString& path)
{
    for (const QString& part : path.split(QLatin1Char('/'))) {
        bool isIndex = false;
        const int index = part.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(part);
    }
    return value;
}

struct Outcome {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

class RunnerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(cache.isValid());
    }

    QString Path(const QString& name) const { return folder.filePath(name); }

    void Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }

    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // TMPDIR points at a folder of the test, so the workers' folders can be checked afterwards.
    Outcome Run(const QStringList& args, const QString& program = QStringLiteral(VELTRO_CHECK))
    {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        // The default cache folder is the test's own, never the user's.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        process.setProcessEnvironment(env);
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QJsonObject RunJson(const QStringList& args, int expectedExit)
    {
        const Outcome o = Run(QStringList{QStringLiteral("--format"), QStringLiteral("json")} + args);
        EXPECT_EQ(expectedExit, o.exitCode) << o.err.toStdString();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(o.out, &error);
        EXPECT_EQ(QJsonParseError::NoError, error.error) << o.out.toStdString();
        return doc.object();
    }

    // Nothing of the workers may be left behind.
    void ExpectNoTemporaryFolders()
    {
        EXPECT_EQ(QStringList(), QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    QTemporaryDir folder;
    QTemporaryDir tmp;
    QTemporaryDir cache;
};

// A file with two findings on known lines (gets on 4, a switch without default on 5).
inline QByteArray BadSource()
{
    return "/* bad */\nint main(void)\n{\n    char b[8]; gets(b);\n    switch (b[0]) {\n    case 1:\n"
           "        break;\n    }\n    return 0;\n}\n/* end */\n";
}

// Commented first and last lines and enough comments: nothing for any item.
inline QByteArray CleanSource()
{
    return "/* ok.c */\nint main(void)\n{\n    /* nothing */\n    return 0;\n}\n/* end */\n";
}

#endif
