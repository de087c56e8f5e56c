// Shared by the front-end core tests: a private program folder per test and a message-box
// recorder in place of the real dialog.
#ifndef VELTRO_CORE_TEST_SUPPORT_H
#define VELTRO_CORE_TEST_SUPPORT_H

#include "message.h"
#include "program_run.h"
#include "sjis.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>
#include <vector>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

struct RecordedMessage {
    QString text;
    QString title;
    MessageIcon icon;
    MessageButtons buttons;
};

class MessageRecorder {
public:
    MessageRecorder()
    {
        SetMessageBoxFunction(
            [this](const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons) {
                messages.push_back({text, title, icon, buttons});
                return answer;
            });
    }
    ~MessageRecorder() { SetMessageBoxFunction({}); }

    std::vector<RecordedMessage> messages;
    MessageAnswer answer = MessageAnswer::Ok;
};

inline QByteArray Cp932(const QString& text)
{
    QByteArray bytes;
    EXPECT_TRUE(ToCp932(text, &bytes)) << text.toStdString();
    return bytes;
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A fresh program folder with an empty inifile folder, clean tables and a recorder.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ProgramFolder = folder.path();
        ResetTables();
        QDir(ProgramFolder).mkdir(QStringLiteral("inifile"));
    }
    void TearDown() override { ProgramFolder.clear(); }

    // Writes the settings file from UTF-8 text as CP932.
    void WriteSettings(const QString& text) { WriteBytes(SettingsFilePath(), Cp932(text)); }

    QTemporaryDir folder;
    MessageRecorder recorder;
};

#endif
