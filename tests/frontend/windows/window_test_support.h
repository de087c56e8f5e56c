// Shared by the window tests: a private program folder per test, message boxes answered by a
// recorder, modal windows handed to the test instead of run, the openings of the detail,
// settings and version windows recorded by name instead of made, and a guard that fails a test
// (and closes the box) should any real modal dialog ever open.
#ifndef VELTRO_WINDOW_TEST_SUPPORT_H
#define VELTRO_WINDOW_TEST_SUPPORT_H

#include "message.h"
#include "program_run.h"
#include "sjis.h"
#include "tables.h"
#include "window_help.h"
#include "window_hooks.h"
#include "window_layout.h"
#include "window_modal.h"
#include "workfolder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

struct RecordedMessage {
    QString text;
    QString title;
    MessageIcon icon;
    MessageButtons buttons;
    bool busyPointer;  // the busy pointer was showing when the box came up
};

// Fails the running test when a dialog is shown for real, and closes it so nothing blocks.
class RealDialogGuard : public QObject {
public:
    int opened = 0;
    QList<QObject*> allowed;  // windows a test shows itself, without a modal loop

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(object);
            if (dialog && dialog->isModal() && !allowed.contains(dialog)) {
                ++opened;
                QPointer<QDialog> box(dialog);
                QTimer::singleShot(0, [box] {
                    if (box)
                        box->reject();
                });
            }
        }
        return false;
    }
};

inline QByteArray Cp932(const QString& text)
{
    QByteArray bytes;
    ToCp932(text, &bytes);
    return bytes;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The control `name` of `window`; the warning names a missing one before the test trips on it.
template <typename T> T* Child(QWidget* window, const QString& name)
{
    T* child = window->findChild<T*>(name);
    if (!child)
        qWarning("no child %s", qPrintable(name));
    return child;
}

inline QStringList ItemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The request as a run leaves it: (item, findings) per requested item, then the end mark.
inline void SetResult(std::initializer_list<std::pair<uint32_t, int32_t>> rows)
{
    int position = 0;
    for (const auto& row : rows) {
        Request.ItemNo[position] = row.first;
        Request.NgCount[position] = row.second;
        ++position;
    }
    Request.ItemNo[position] = 0;
}

// Per test: call Begin() in init() and End() in cleanup().
class WindowTestEnvironment {
public:
    void Begin()
    {
        folder.reset(new QTemporaryDir);
        QVERIFY(folder->isValid());
        ProgramFolder = folder->path();
        ResetTables();
        previousFolder = QDir::currentPath();
        QDir::setCurrent(ProgramFolder);  // where the library writes its result file
        QDir(ProgramFolder).mkdir(QStringLiteral("inifile"));
        QDir(ProgramFolder).mkdir(QStringLiteral("work"));
        QDir(ProgramFolder).mkdir(QStringLiteral("src"));
        messages.clear();
        answers.clear();
        dialogs.clear();
        hooks.clear();
        helpPages.clear();
        SetMessageBoxFunction(
            [this](const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons) {
                messages.push_back({text, title, icon, buttons, QApplication::overrideCursor() != nullptr});
                if (answers.empty())
                    return MessageAnswer::Ok;
                MessageAnswer answer = answers.front();
                answers.pop_front();
                return answer;
            });
        SetModalRunner([this](QDialog* dialog) {
            dialogs.push_back(dialog->objectName());
            if (onModal)
                onModal(dialog);
        });
        Hooks().detail = [this](QWidget*, Settings&, int16_t) { hooks.push_back("OpenDetailWindow"); };
        Hooks().config = [this](QWidget*, Settings&) { hooks.push_back("OpenConfigDialog"); };
        Hooks().version = [this](QWidget*) { hooks.push_back("OpenVersionBox"); };
        desktopTakesHelp = true;
        SetHelpOpener([this](const QString& page) {
            helpPages.push_back(page);
            return desktopTakesHelp;
        });
        SetWindowStateFile(ProgramFolder + "/windows.ini");
        qApp->installEventFilter(&guard);
        guard.opened = 0;
        guard.allowed.clear();
    }

    // Shows a window without a modal loop, for mouse input.
    void ShowPlainly(QWidget* window)
    {
        guard.allowed << window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void End()
    {
        qApp->removeEventFilter(&guard);
        QCOMPARE(guard.opened, 0);
        SetMessageBoxFunction({});
        SetModalRunner({});
        ResetWindowHooks();
        SetHelpOpener({});
        SetWindowStateFile(QString());
        SetLibraryPath(QString());
        onModal = nullptr;
        QDir::setCurrent(previousFolder);
        ProgramFolder.clear();
        folder.reset();
    }

    // help/index.html, so that the help entries have a page to open.
    void WriteHelpPage()
    {
        QDir(ProgramFolder).mkdir(QStringLiteral("help"));
        QVERIFY(WriteBytes(ProgramFolder + "/help/index.html", "<html></html>"));
    }
    // The settings file, from UTF-8 text, as CP932.
    void WriteSettings(const QString& text) { QVERIFY(WriteBytes(ProgramFolder + "/inifile/Veltro.ini", Cp932(text))); }
    QString Source(const QString& name, const QByteArray& bytes)
    {
        WriteBytes(ProgramFolder + "/src/" + name, bytes);
        return ProgramFolder + "/src";
    }
    QStringList WorkFiles() const { return QDir(WorkFolder()).entryList(QDir::Files, QDir::Name); }

    // Starts the real program from a copy in this test's folder, offscreen, and waits until
    // it holds its single-instance lock (no timing is asserted; the limit only ends a hung start).
    bool StartRunningProgram(QProcess* process)
    {
        const QString program = ProgramFolder + "/veltro";
        if (!QFile::exists(program) && !QFile::copy(VELTRO_PROGRAM, program))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(ProgramFolder);
        process->start(program, {});
        if (!process->waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && process->state() == QProcess::Running) {
            if (!AcquireSingleInstanceLock(ProgramFolder))
                return true;
            ReleaseSingleInstanceLock();
            QTest::qWait(20);
        }
        return false;
    }

    std::unique_ptr<QTemporaryDir> folder;
    QString previousFolder;
    std::vector<RecordedMessage> messages;
    std::deque<MessageAnswer> answers;
    std::vector<QString> dialogs;           // objectNames of the windows opened modally
    std::function<void(QDialog*)> onModal;  // inspects a modal window while it is "open"
    std::vector<QString> hooks;             // hooks called ("OpenDetailWindow", ...)
    std::vector<QString> helpPages;
    bool desktopTakesHelp = true;  // what the stand-in for the desktop's "open" answers
    RealDialogGuard guard;
};

#endif
