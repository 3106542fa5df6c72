#pragma once

// The application object: its title and icon, the message loop, and the
// exception display. Qt lets no exception cross its event loop, so every
// event that reaches the program's code passes through notify(), which
// shows an escaping exception in a box and lets the program go on.

#include <QApplication>
#include <QTranslator>
#include <exception>
#include <functional>
#include <memory>

class TForm1;

// The program's path alone, the only argument Qt is given; it must outlive
// the application object, so it is the first base.
struct TIgnoredCommandLine {
    explicit TIgnoredCommandLine(char* programPath)
        : Values { programPath, nullptr }
    {
    }
    int Count = 1;
    char* Values[2];
};

class TQuorvaneApplication final : private TIgnoredCommandLine, public QApplication {
public:
    // Takes no command line: whatever the program was started with is
    // ignored, also by Qt.
    explicit TQuorvaneApplication(char* programPath);

    bool notify(QObject* receiver, QEvent* event) override;

    // A modal box captioned with the application title, the exception's
    // message as text, the error icon and one OK button.
    static void ShowException(const std::exception& exception);

private:
    QTranslator QtTranslations_;
};

// Creates the main window with `createForm`, shows it and runs the message
// loop until it is closed. An exception from the window's creation is shown
// like any other and ends the program. Returns the exit code, always 0.
int RunQuorvane(const std::function<std::unique_ptr<TForm1>()>& createForm);
