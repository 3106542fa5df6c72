#pragma once

// The file chooser: one existing file, starting from the file and the
// filter chosen the last time.

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

class QWidget;

// What the chooser keeps between openings, for the life of the program.
struct TFileChooserState {
    QString LastFile;
    QString LastFilter; // empty: the first filter
};

// Shows the dialog over `parent`; returns the chosen file's full path and
// updates `state`, or returns nothing and leaves `state` alone on cancel.
using TFileChooser = std::function<std::optional<QString>(QWidget* parent, TFileChooserState& state)>;

std::optional<QString> ChooseFileWithDialog(QWidget* parent, TFileChooserState& state);

// "HTML|*.HTML|All Files|*.*" as Qt writes it: "HTML (*.HTML);;All Files (*.*)".
QString QtFileFilter(std::string_view pipeSeparated);
