#include "qt/FileChooser.h"

#include "form/Form1Layout.h"

#include <QFileDialog>
#include <QStringList>

QString QtFileFilter(std::string_view pipeSeparated)
{
    QStringList parts = QString::fromUtf8(pipeSeparated.data(), qsizetype(pipeSeparated.size())).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + parts[i + 1] + ")";
    return filters.join(";;");
}

std::optional<QString> ChooseFileWithDialog(QWidget* parent, TFileChooserState& state)
{
    QString filter = state.LastFilter;
    QString path = QFileDialog::getOpenFileName(parent, QString(), state.LastFile, QtFileFilter(Form1Layout().FileFilter), &filter);
    if (path.isEmpty())
        return std::nullopt;
    state.LastFile = path;
    state.LastFilter = filter;
    return path;
}
