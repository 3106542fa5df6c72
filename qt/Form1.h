#pragma once

// The one window of the program: six fields for the values of a run, the
// file chooser's panel, the convert button, the information box with the
// status panel, and the log pane. It builds itself from the layout table
// and lends itself to the run as its view; the run touches it only through
// the four operations of TRunView.

#include "conversion/base/Conversion.h"
#include "form/RunView.h"
#include "qt/FileChooser.h"
#include "qt/LogPane.h"

#include <QWidget>
#include <map>
#include <string_view>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TBevelPanel;

class TForm1 final : public QWidget, public TRunView {
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner = nullptr);

    QPushButton* Button1;
    QPlainTextEdit* Memo1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    TBevelPanel* Panel1;
    QLineEdit* Edit4;
    TBevelPanel* Panel2;
    QLineEdit* Edit1;
    TBevelPanel* Panel3;
    QLineEdit* Edit2;
    TBevelPanel* Panel4;
    QLineEdit* Edit3;
    TBevelPanel* Panel5;
    QLineEdit* Edit5;
    TFileChooserState OpenDialog1;
    QLineEdit* Edit6;
    TBevelPanel* Panel6;
    TBevelPanel* Panel7;

    void Button1Click(QObject* sender);
    void Panel5Click(QObject* sender);

    void ClearLog() override;
    void ShowStatus(std::string_view text) override;
    void AddLogLine(std::string_view text) override;
    void ShowErrorBox(std::string_view text, std::string_view caption) override;

    // The control of that name in the layout table.
    QWidget* Control(std::string_view name) const;
    // Replaces the system's dialog, for tests.
    void SetFileChooser(TFileChooser chooser) { ChooseFile_ = std::move(chooser); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void SetTabOrder();
    static void SizeToText(QWidget* widget);
    void PlaceOnDesktop();
    template <typename T> T* Find(std::string_view name) const;

    std::map<std::string_view, QWidget*> Controls_;
    TLogPane Log_;
    TFileChooser ChooseFile_ = ChooseFileWithDialog;
    // The first show puts the window where the layout says, frame included.
    enum class TPlacing { AtFirstShow, UntilFirstPaint, Done };
    TPlacing Placing_ = TPlacing::AtFirstShow;
};

// The main window, set when the application creates it.
extern TForm1* Form1;
