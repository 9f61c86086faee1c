/*
 * Builds the window's menu bar and keeps its actions in step with the window's buttons. The
 * buttons hold the state: an event filter on each sees its enabled state change, and Refresh
 * copies it to the matching action. Two things come from the owner instead, the recent files and
 * whether a dialogue runs, and both setters end in Refresh as well.
 */
#include "gui/WindowMenus.h"

#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

namespace marbek::gui {
namespace {

QAction* AddAction(QMenu* menu, const QString& text, const char* objectName,
                   const QList<QKeySequence>& keys = {}) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    // With no keys given, the empty list leaves the action without a shortcut.
    action->setShortcuts(keys);
    // The window's keys work wherever the focus is inside it.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

} // namespace

// The window is the parent of both this object and the bar, so Qt deletes them with it. All five
// buttons must exist already, since the constructor filters and reads them.
WindowMenus::WindowMenus(QWidget* window, Buttons buttons)
    : QObject(window), Bar(new QMenuBar(window)), buttons_(buttons) {
    Bar->setObjectName(QStringLiteral("MenuBar"));
    QMenu* file = Bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MenuFile"));
    ActionOpen = AddAction(file, QStringLiteral("&Open..."), "ActionOpen", {QKeySequence::Open});
    ActionReload = AddAction(file, QStringLiteral("&Reload"), "ActionReload", {Qt::Key_F5});
    MenuRecent = file->addMenu(QStringLiteral("Recent &Files"));
    MenuRecent->setObjectName(QStringLiteral("MenuRecent"));
    file->addSeparator();
    ActionQuit = AddAction(file, QStringLiteral("&Quit"), "ActionQuit",
                           {QKeySequence(Qt::CTRL | Qt::Key_Q)});

    QMenu* transfer = Bar->addMenu(QStringLiteral("&Transfer"));
    transfer->setObjectName(QStringLiteral("MenuTransfer"));
    // Return and the keypad's Enter are different keys to Qt, so each needs its own sequence.
    ActionSend = AddAction(
        transfer, QStringLiteral("&Send"), "ActionSend",
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    ActionStop = AddAction(transfer, QStringLiteral("S&top"), "ActionStop", {Qt::Key_Escape});
    transfer->addSeparator();
    ActionTest = AddAction(transfer, QStringLiteral("Test &connection"), "ActionTest");
    ActionReset = AddAction(transfer, QStringLiteral("&Reset box"), "ActionReset");

    QMenu* help = Bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    ActionAbout = AddAction(help, QStringLiteral("&About MARBEK"), "ActionAbout");

    for (QWidget* button :
         {buttons_.open, buttons_.reload, buttons_.send, buttons_.test, buttons_.reset}) {
        button->installEventFilter(this);
    }
    // Starts with an empty, disabled recent menu, and through Refresh gives every action its first
    // state.
    SetRecentFiles({});
}

void WindowMenus::SetRecentFiles(const QStringList& files) {
    // Clearing deletes the old entries, which the menu owns, and their connections go with them.
    MenuRecent->clear();
    for (const QString& path : files) {
        // The name first, the folder after it: the name is what the eye looks for.
        const QFileInfo info(path);
        // For "/home/a/x.bin" the entry reads "x.bin  (/home/a)"; the full path travels in the
        // lambda, not in this text.
        QAction* entry =
            MenuRecent->addAction(info.fileName() + QStringLiteral("  (") + info.path() + ')');
        entry->setData(path);
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this, [this, path] { emit RecentChosen(path); });
    }
    Refresh();
}

void WindowMenus::SetDialogueRunning(bool running) {
    running_ = running;
    Refresh();
}

bool WindowMenus::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends this event after the state has changed, so Refresh reads the new value. The event
    // is then passed on, and the button still handles it itself.
    if (event->type() == QEvent::EnabledChange) {
        Refresh();
    }
    return QObject::eventFilter(watched, event);
}

void WindowMenus::Refresh() {
    ActionOpen->setEnabled(buttons_.open->isEnabled());
    ActionReload->setEnabled(buttons_.reload->isEnabled());
    // Opening a recent file is Open File's work, with the same lock.
    MenuRecent->menuAction()->setEnabled(buttons_.open->isEnabled() &&
                                         !MenuRecent->actions().isEmpty());
    // Send also needs running_ to be false, so Send and Stop are never enabled together. A
    // disabled action ignores its shortcut, so Escape triggers Stop only during a dialogue.
    ActionSend->setEnabled(buttons_.send->isEnabled() && !running_);
    ActionStop->setEnabled(running_);
    ActionTest->setEnabled(buttons_.test->isEnabled());
    ActionReset->setEnabled(buttons_.reset->isEnabled());
}

} // namespace marbek::gui
