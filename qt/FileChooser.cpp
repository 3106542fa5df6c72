/*
 * Runs a modal Qt file dialog that starts from the caller's state, and writes the choice back only
 * when it is accepted. The layout's filter text is first turned into Qt's form, and the column
 * sizing is connected before exec(), since its signals arrive while the dialog runs.
 */
#include "qt/FileChooser.h"

#include "form/Form1Layout.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QTreeView>
#include <QStringList>

QString QtFileFilter(std::string_view pipeSeparated)
{
    QStringList parts = QString::fromUtf8(pipeSeparated.data(), qsizetype(pipeSeparated.size())).split('|');
    QStringList filters;
    // Parts go in pairs of caption and pattern; a last part without a partner is dropped, so
    // "A|*.a|B" gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + parts[i + 1] + ")";
    return filters.join(";;");
}

// Qt's own dialog sizes its columns for short Latin texts: a Korean name,
// size or date ("2026. 12. 25. 오후 5:04") is cut. Each column is made as
// wide as what it shows once a folder's entries are in.
void SizeColumnsToContents(QFileDialog& dialog)
{
    // There is no tree view to size when the system draws the dialog itself.
    auto* view = dialog.findChild<QTreeView*>();
    if (!view)
        return;
    QObject::connect(&dialog, &QFileDialog::directoryEntered, view, [view] {
        for (int column = 0; view->model() && column < view->model()->columnCount(); ++column)
            view->resizeColumnToContents(column);
    });
    // The model reads a folder in the background, so entries can arrive after directoryEntered;
    // the widths are measured again once they are loaded.
    if (auto* model = qobject_cast<QFileSystemModel*>(view->model())) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view, model] {
            for (int column = 0; column < model->columnCount(); ++column)
                view->resizeColumnToContents(column);
        });
    }
}

std::optional<QString> ChooseFileWithDialog(QWidget* parent, TFileChooserState& state)
{
    QFileDialog dialog(parent, QString(), state.LastFile, QtFileFilter(Form1Layout().FileFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!state.LastFilter.isEmpty())
        dialog.selectNameFilter(state.LastFilter);
    if (!state.LastFile.isEmpty())
        dialog.selectFile(state.LastFile);
    SizeColumnsToContents(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.selectedFiles().front();
    state.LastFile = path;
    state.LastFilter = dialog.selectedNameFilter();
    return path;
}
