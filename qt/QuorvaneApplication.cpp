#include "qt/QuorvaneApplication.h"

#include "form/ApplicationTitle.h"
#include "qt/ErrorBox.h"
#include "qt/Form1.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}

TQuorvaneApplication::TQuorvaneApplication(char* programPath)
    : TIgnoredCommandLine(programPath)
    , QApplication(Count, Values)
{
    // The name only: a display name would be added to every window caption.
    setApplicationName(FromUtf8(ApplicationTitle));
    setWindowIcon(QIcon(":/quorvane-32.png"));
    // Qt's own texts (the file dialog, the boxes' buttons) in the system's
    // language, as the system's dialogs speak it on Windows. Without the
    // translations installed they stay English.
    if (QtTranslations_.load(QLocale::system(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&QtTranslations_);
}

bool TQuorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& exception) {
        ShowException(exception);
        return true;
    } catch (...) {
        // Only the system's own exceptions are shown; any other ends the
        // program as an unhandled exception would.
        std::terminate();
    }
}

void TQuorvaneApplication::ShowException(const std::exception& exception)
{
    ExecErrorBox(nullptr, FromUtf8(ApplicationTitle), QString::fromUtf8(exception.what()));
}

int RunQuorvane(const std::function<std::unique_ptr<TForm1>()>& createForm)
{
    try {
        std::unique_ptr<TForm1> form = createForm();
        Form1 = form.get();
        form->show();
        QApplication::exec();
        Form1 = nullptr;
    } catch (const std::exception& exception) {
        Form1 = nullptr;
        TQuorvaneApplication::ShowException(exception);
    }
    return 0;
}
