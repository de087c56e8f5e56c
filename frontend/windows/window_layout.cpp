#include "window_layout.h"

#include "file_policy.h"
#include "layout.h"
#include "tables.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVector>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Repositions a parent's followers on every resize, against the size they were placed in.
class Anchors : public QObject {
public:
    struct Follower {
        QPointer<QWidget> control;
        QRect placed;
        double moveX, growX, moveY, growY;
    };

    explicit Anchors(QWidget* parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("veltro_anchors"));
        // A parent not sized yet (a tab page) takes its first size as the placed one.
        if (parent->testAttribute(Qt::WA_Resized))
            base = parent->size();
        parent->installEventFilter(this);
    }

    QVector<Follower> followers;
    QSize base;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Resize)
            return false;
        const QSize size = static_cast<QWidget*>(object)->size();
        if (base.isEmpty()) {  // a layout may pass through an empty size first
            base = size;
            return false;
        }
        const int dx = size.width() - base.width();
        const int dy = size.height() - base.height();
        for (const Follower& f : followers) {
            if (!f.control)
                continue;
            const QRect& r = f.placed;
            f.control->setGeometry(r.x() + int(std::lround(dx * f.moveX)), r.y() + int(std::lround(dy * f.moveY)),
                                   r.width() + int(std::lround(dx * f.growX)),
                                   r.height() + int(std::lround(dy * f.growY)));
        }
        return false;
    }
};

// Widens one column by the grid's growth.
class ColumnStretch : public QObject {
public:
    ColumnStretch(QTableWidget* grid, int column) : QObject(grid), column(column), placed(grid->width())
    {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            auto* grid = static_cast<QTableWidget*>(object);
            if (baseWidth < 0)
                baseWidth = grid->columnWidth(column);
            grid->setColumnWidth(column, baseWidth + std::max(0, grid->width() - placed));
        }
        return false;
    }

private:
    int column;
    int placed;
    int baseWidth = -1;
};

// Restores the remembered geometry when the window is first shown (its children are laid
// out by then and the window is not yet on screen), and remembers it whenever it hides.
class GeometryKeeper : public QObject {
public:
    GeometryKeeper(QWidget* window, const char* key) : QObject(window), key(QStringLiteral("geometry/") + key)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(object);
        if (event->type() == QEvent::Show && !restored) {
            restored = true;
            const QByteArray saved = WindowState(key).toByteArray();
            if (!saved.isEmpty())
                window->restoreGeometry(saved);
            FitToScreen(window);
        } else if (event->type() == QEvent::Hide && restored) {
            SetWindowState(key, window->saveGeometry());
        }
        return false;
    }

private:
    QString key;
    bool restored = false;
};

// The window system's frame around a window: known once it is mapped, else what a title bar
// and a border usually take (none offscreen, where windows have no frame).
QMargins FrameAround(QWidget* window)
{
    if (QWindow* handle = window->windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};
    const int title = window->fontMetrics().height() * 2;
    return {4, title, 4, 4};
}

QString& StateFile()
{
    static QString file;
    return file;
}

QString StatePath()
{
    if (!StateFile().isEmpty())
        return StateFile();
    // Beside the settings: a ready-to-run folder keeps its own window places, so two copies
    // of the program never move each other's windows; installed, the user's config folder.
    return QFileInfo(SettingsFilePath()).absoluteDir().filePath(QStringLiteral("windows.ini"));
}

// The state is QSettings' text, made in a private scratch copy and written through the one
// writer like every file the program writes: the old file stays whole when a write fails.
bool StoreState(const QString& key, const QVariant& value, QString* reason)
{
    const QByteArray target = QFile::encodeName(StatePath());
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *reason = scratch.errorString();
        return false;
    }
    const QString copy = scratch.filePath(QStringLiteral("windows.ini"));
    QByteArray bytes;
    if (QFile::exists(QFile::decodeName(target)) && !ReadDataFile(target, kSettingsFileLimit, &bytes, reason))
        return false;
    QFile seed(copy);
    if (!seed.open(QIODevice::WriteOnly) || seed.write(bytes) != bytes.size()) {
        *reason = seed.errorString();
        return false;
    }
    seed.close();
    {
        QSettings state(copy, QSettings::IniFormat);
        state.setValue(key, value);
        state.sync();
        if (state.status() != QSettings::NoError) {
            *reason = QStringLiteral("QSettings");
            return false;
        }
    }
    QFile made(copy);
    if (!made.open(QIODevice::ReadOnly)) {
        *reason = made.errorString();
        return false;
    }
    // The user's config folder may not be there yet; a program folder's inifile/ is never made.
    if (ActiveLayout().perUser)
        QDir().mkpath(QFileInfo(QFile::decodeName(target)).absolutePath());
    return WriteWholeFile(target, made.readAll(), {{}, true, true}, reason);
}

}  // namespace

void Follow(QWidget* control, double moveX, double growX, double moveY, double growY)
{
    QWidget* parent = control->parentWidget();
    auto* anchors = parent->findChild<Anchors*>(QStringLiteral("veltro_anchors"), Qt::FindDirectChildrenOnly);
    if (!anchors)
        anchors = new Anchors(parent);
    anchors->followers.push_back({control, control->geometry(), moveX, growX, moveY, growY});
}

void StretchColumn(QTableWidget* grid, int column)
{
    new ColumnStretch(grid, column);
}

void DisableAutoDefault(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

void MakeResizable(QWidget* window, const char* key)
{
    if (QLayout* layout = window->layout())
        layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The corner grip: the status bar's where there is one.
    if (auto* statusBar = window->findChild<QStatusBar*>())
        statusBar->setSizeGripEnabled(true);
    else if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->setSizeGripEnabled(true);
    new GeometryKeeper(window, key);
}

void FitToScreen(QWidget* window)
{
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QMargins frame = FrameAround(window);
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    if (window->layout())
        window->layout()->activate();
    // Larger than the room: the client area gives up what is missing, and its followers (the
    // lists, grids and texts, which scroll) shrink by it while the buttons and status lines keep
    // their places at the edges.
    const QSize missing = (window->minimumSize() - room.size()).expandedTo(QSize(0, 0));
    auto* client = window->findChild<QWidget*>(QString::fromLatin1(kClientAreaName));
    if (client && (missing.width() > 0 || missing.height() > 0)) {
        const QSize least = client->minimumSize();
        client->setMinimumSize((least - missing).expandedTo(least / 2));
        if (window->layout()) {
            window->layout()->invalidate();
            window->layout()->activate();
        }
    }
    window->setMinimumSize(window->minimumSize().boundedTo(room.size()));
    const QSize size = window->size().boundedTo(room.size()).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    // Inside the room: a place remembered on a larger or a vanished screen is pulled back in. A
    // window nobody placed is left to the window manager, which places it whole.
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    const QRect placed = window->geometry();
    const int x = std::max(room.left(), std::min(placed.x(), room.right() + 1 - size.width()));
    const int y = std::max(room.top(), std::min(placed.y(), room.bottom() + 1 - size.height()));
    if (QPoint(x, y) != placed.topLeft())
        window->setGeometry(QRect(QPoint(x, y), size));  // the client's place: the frame goes round it
}

void SetWindowStateFile(const QString& path)
{
    StateFile() = path;
}

QVariant WindowState(const QString& key)
{
    // Read as data first: a FIFO or a device in its place is never opened by QSettings.
    const QString path = StatePath();
    QByteArray bytes;
    QString reason;
    if (QFile::exists(path) && !ReadDataFile(QFile::encodeName(path), kSettingsFileLimit, &bytes, &reason))
        return QVariant();
    return QSettings(path, QSettings::IniFormat).value(key);
}

void SetWindowState(const QString& key, const QVariant& value)
{
    QString reason;
    static bool told = false;
    // Sizes that cannot be kept are no reason to stop the user: said once, on standard error.
    if (!StoreState(key, value, &reason) && !std::exchange(told, true))
        std::fprintf(stderr, "veltro: ウィンドウの状態を保存できません: %s: %s\n", StatePath().toUtf8().constData(),
                     reason.toUtf8().constData());
}
