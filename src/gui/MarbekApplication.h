#pragma once

#include <QtWidgets/QApplication>

namespace marbek::gui {

// The application object. An exception that leaves an event handler is shown
// in the error box (ShowErrorBox) and the event loop goes on, instead of
// ending the program: the window's own handlers already do this, and this
// catches what any other code lets through.
class MarbekApplication final : public QApplication {
    Q_OBJECT

  public:
    MarbekApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace marbek::gui
