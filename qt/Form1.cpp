#include "qt/Form1.h"

#include "qt/BevelPanel.h"
#include "qt/DefaultButton.h"
#include "qt/ErrorBox.h"
#include "form/Form1Layout.h"
#include "form/WindowRun.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

TForm1* Form1 = nullptr;

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string ToLocal8Bit(const QLineEdit* edit)
{
    return edit->text().toLocal8Bit().toStdString();
}

QColor ColorOf(TColor color, const QPalette& palette)
{
    switch (color.Role) {
    case TColorRole::Inherited:
        break;
    case TColorRole::ButtonFace:
        return palette.color(QPalette::Button);
    case TColorRole::WindowText:
        return palette.color(QPalette::WindowText);
    case TColorRole::Red:
        return Qt::red;
    case TColorRole::White:
        return Qt::white;
    case TColorRole::Rgb:
        return QColor::fromRgb(color.Rgb);
    }
    return {};
}

// Gulim comes with Korean Windows only. Its stand-ins were measured at the
// window's 12 pixels against Label1, 488 pixels wide in Gulim, made bold by
// the system: NanumGothic 409 with a bold face drawn bold; Noto Sans CJK KR
// 402, its lines 17 pixels high where Gulim's are 12; UnDotum 428, but its
// bold face draws Hangul as thin as the regular one at this size; Baekmuk
// Gulim 462 regular and no bold face, so that bold would be smeared on.
void SubstituteFormFont()
{
    QFont::insertSubstitutions(FromUtf8(FormFontFace), { "Gulim", "NanumGothic", "Noto Sans CJK KR", "UnDotum",
        "Baekmuk Gulim" });
}

QFont FontOf(const TFont& font, QFont base)
{
    if (!font.Face.empty())
        base.setFamily(FromUtf8(font.Face));
    if (font.Height > 0)
        base.setPixelSize(font.Height);
    base.setBold(font.Bold);
    return base;
}

Qt::Alignment AlignmentOf(TTextAlignment alignment)
{
    switch (alignment) {
    case TTextAlignment::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case TTextAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TTextAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void ApplyColors(QWidget* widget, const TControlLayout& layout)
{
    QPalette palette = widget->palette();
    if (layout.Background.Role != TColorRole::Inherited) {
        palette.setColor(QPalette::Window, ColorOf(layout.Background, palette));
        widget->setAutoFillBackground(true);
    }
    if (layout.Foreground.Role != TColorRole::Inherited)
        palette.setColor(QPalette::WindowText, ColorOf(layout.Foreground, palette));
    widget->setPalette(palette);
}

QWidget* CreateWidget(const TControlLayout& layout, QWidget* parent)
{
    QString text = FromUtf8(layout.Text);
    switch (layout.Kind) {
    case TControlKind::Button:
        return new TDefaultButton(text, parent);
    case TControlKind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setReadOnly(true);
        memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        memo->setFocusPolicy(Qt::StrongFocus);
        memo->setTabChangesFocus(true);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return memo;
    }
    case TControlKind::GroupBox: {
        auto* group = new QGroupBox(parent);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    case TControlKind::Label: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(AlignmentOf(layout.Alignment));
        return label;
    }
    case TControlKind::Panel: {
        auto* panel = new TBevelPanel(parent);
        panel->setText(text);
        panel->setAlignment(AlignmentOf(layout.Alignment));
        return panel;
    }
    case TControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setMaxLength(std::numeric_limits<int>::max());
        // A text longer than the field shows its start, not its end.
        edit->setCursorPosition(0);
        return edit;
    }
    }
    throw std::logic_error("unknown control kind");
}

// The window's own frame; Qt::Window alone would add the toolkit's usual
// minimise and maximise boxes.
Qt::WindowFlags FrameFlags(TFrame frame)
{
    switch (frame) {
    case TFrame::FixedDialog:
        return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    }
    throw std::logic_error("unknown frame");
}

bool IsPlainEnter(const QKeyEvent* key)
{
    bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    return enter && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

}

TForm1::TForm1(QWidget* owner)
    : QWidget(owner, FrameFlags(Form1Layout().Frame))
{
    const TFormLayout& layout = Form1Layout();
    setObjectName("Form1");
    setWindowTitle(FromUtf8(layout.Caption));
    // The fixed dialog frame cannot be resized.
    setFixedSize(layout.ClientWidth, layout.ClientHeight);
    SubstituteFormFont();
    setFont(FontOf(layout.Font, font()));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorOf(layout.Background, palette));
    setPalette(palette);
    setAutoFillBackground(true);

    CreateControls();
    ConnectHandlers();
    SetTabOrder();
    Control(layout.FirstFocus)->setFocus();
}

template <typename T> T* TForm1::Find(std::string_view name) const
{
    auto* widget = qobject_cast<T*>(Control(name));
    if (!widget)
        throw std::logic_error("control " + std::string(name) + " is of another kind");
    return widget;
}

QWidget* TForm1::Control(std::string_view name) const
{
    auto found = Controls_.find(name);
    if (found == Controls_.end())
        throw std::out_of_range("no control named " + std::string(name));
    return found->second;
}

void TForm1::CreateControls()
{
    for (const TControlLayout& layout : Form1Layout().Controls) {
        QWidget* parent = layout.Parent.empty() ? this : Control(layout.Parent);
        QWidget* widget = CreateWidget(layout, parent);
        widget->setObjectName(FromUtf8(layout.Name));
        widget->setGeometry(layout.Left, layout.Top, layout.Width, layout.Height);
        widget->setFont(FontOf(layout.Font, parent->font()));
        // A label's indent lies inside its frame, a panel's bevel.
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setIndent(TextInset(layout) - label->frameWidth());
        if (layout.AutoSize)
            SizeToText(widget);
        if (!TakesFocus(layout.Kind))
            widget->setFocusPolicy(Qt::NoFocus);
        ApplyColors(widget, layout);
        Controls_[layout.Name] = widget;
    }
    Button1 = Find<QPushButton>("Button1");
    Memo1 = Find<QPlainTextEdit>("Memo1");
    GroupBox1 = Find<QGroupBox>("GroupBox1");
    Label1 = Find<QLabel>("Label1");
    Label2 = Find<QLabel>("Label2");
    Label3 = Find<QLabel>("Label3");
    Panel1 = Find<TBevelPanel>("Panel1");
    Panel2 = Find<TBevelPanel>("Panel2");
    Panel3 = Find<TBevelPanel>("Panel3");
    Panel4 = Find<TBevelPanel>("Panel4");
    Panel5 = Find<TBevelPanel>("Panel5");
    Panel6 = Find<TBevelPanel>("Panel6");
    Panel7 = Find<TBevelPanel>("Panel7");
    Edit1 = Find<QLineEdit>("Edit1");
    Edit2 = Find<QLineEdit>("Edit2");
    Edit3 = Find<QLineEdit>("Edit3");
    Edit4 = Find<QLineEdit>("Edit4");
    Edit5 = Find<QLineEdit>("Edit5");
    Edit6 = Find<QLineEdit>("Edit6");
}

// As wide and high as the text in the control's font, as far as the
// parent's inner area reaches.
void TForm1::SizeToText(QWidget* widget)
{
    QSize text = widget->sizeHint();
    int room = widget->parentWidget()->contentsRect().right() + 1 - widget->x();
    widget->resize(std::min(text.width(), room), text.height());
}

void TForm1::ConnectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Panel5, &TBevelPanel::clicked, this, [this] { Panel5Click(Panel5); });
    for (QLineEdit* edit : { Edit1, Edit2, Edit3, Edit4, Edit5, Edit6 })
        edit->installEventFilter(this);
    Button1->installEventFilter(this);
}

void TForm1::SetTabOrder()
{
    std::vector<const TControlLayout*> focusable;
    for (const TControlLayout& layout : Form1Layout().Controls) {
        if (TakesFocus(layout.Kind))
            focusable.push_back(&layout);
    }
    std::sort(focusable.begin(), focusable.end(), [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });
    for (size_t i = 1; i < focusable.size(); ++i)
        setTabOrder(Control(focusable[i - 1]->Name), Control(focusable[i]->Name));
}

// A window manager frames the window after it is shown, and the frame is
// known by its first paint: the window is placed again then, frame
// included. Later it stays where the user puts it.
bool TForm1::event(QEvent* event)
{
    if (event->type() == QEvent::Paint && Placing_ == TPlacing::UntilFirstPaint) {
        Placing_ = TPlacing::Done;
        PlaceOnDesktop();
    }
    return QWidget::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Button1 is the window's default button: a plain Enter in an edit field
    // or on the button presses it. Escape presses nothing.
    if (event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        Button1Click(watched);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (Placing_ == TPlacing::AtFirstShow) {
        Placing_ = TPlacing::UntilFirstPaint;
        PlaceOnDesktop();
    }
}

void TForm1::PlaceOnDesktop()
{
    // Placed twice with the same frame, it does not move.
    QSize window = frameGeometry().size();
    switch (Form1Layout().Position) {
    case TPosition::DesktopCentre: {
        QRect desktop = screen()->virtualGeometry();
        TPoint origin = CentredOrigin(desktop.width(), desktop.height(), window.width(), window.height());
        move(desktop.x() + origin.X, desktop.y() + origin.Y);
        break;
    }
    }
}

void TForm1::Button1Click(QObject*)
{
    TFieldTexts fields = TextsOfFields(
        [this](std::string_view name) { return ToLocal8Bit(static_cast<const QLineEdit*>(Control(name))); });
    RunFromWindow(fields, *this);
    Log_.ShowIn(Memo1);
}

void TForm1::Panel5Click(QObject*)
{
    if (std::optional<QString> path = ChooseFile_(this, OpenDialog1)) {
        Edit5->setText(*path);
        // The path's start shows, as on Windows, not its end.
        Edit5->setCursorPosition(0);
    }
}

void TForm1::ClearLog()
{
    Log_.Clear();
}

void TForm1::ShowStatus(std::string_view text)
{
    Panel7->setText(FromUtf8(text));
}

void TForm1::AddLogLine(std::string_view text)
{
    Log_.Add(text);
}

void TForm1::ShowErrorBox(std::string_view text, std::string_view caption)
{
    Log_.ShowIn(Memo1);
    ExecErrorBox(this, FromUtf8(caption), FromUtf8(text));
}
