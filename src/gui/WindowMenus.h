#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace marbek::gui {

// The window's menu bar: File (Open Ctrl+O, Reload F5, the recent files,
// Quit Ctrl+Q), Transfer (Send Ctrl+Return, Stop Esc, Test connection,
// Reset box) and Help (About). The window connects each action to the
// handler of its button; this class keeps each action enabled exactly when
// its button is (Send also only while no dialogue runs, Stop only while one
// does), and the recent files' entries.
class WindowMenus final : public QObject {
    Q_OBJECT

  public:
    // The buttons each action follows; the menu bar is made for window.
    struct Buttons {
        QWidget* open;
        QWidget* reload;
        QWidget* send;
        QWidget* test;
        QWidget* reset;
    };
    WindowMenus(QWidget* window, Buttons buttons);

    QMenuBar* Bar = nullptr;
    QAction* ActionOpen = nullptr;
    QAction* ActionReload = nullptr;
    QMenu* MenuRecent = nullptr;
    QAction* ActionQuit = nullptr;
    QAction* ActionSend = nullptr;
    QAction* ActionStop = nullptr;
    QAction* ActionTest = nullptr;
    QAction* ActionReset = nullptr;
    QAction* ActionAbout = nullptr;

    // The recent files' entries, newest first; none: the entry is disabled.
    void SetRecentFiles(const QStringList& files);
    void SetDialogueRunning(bool running);

  signals:
    void RecentChosen(const QString& path);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Refresh();

    Buttons buttons_;
    bool running_ = false;
};

} // namespace marbek::gui
