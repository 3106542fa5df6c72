#include "qt/BevelPanel.h"
#include "qt/Form1.h"
#include "form/Form1Layout.h"
#include "qt/QuorvaneApplication.h"
#include "form/WindowRun.h"
#include "tests/TestSupport.h"
#include "tests/WindowDefaults.h"

#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// The length goes along with the pointer, because a string_view need not end in a null character.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Tries the widget kinds in turn, so that one table of start texts can serve them all. A widget of
// another kind gives a marker that no row of ShownControls holds, so it fails the comparison
// instead of passing as empty.
QString TextOf(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        return memo->toPlainText();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    return "(no text)";
}

// What the next modal message box showed; it is closed with OK.
struct TSeenBox {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    bool Seen = false;
    bool OkHasIcon = false;
};

// Watches for the next modal message box while `action` runs, notes what it
// shows and closes it, as a user would.
TSeenBox CloseNextBoxDuring(const std::function<void()>& action)
{
    TSeenBox seen;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen.Seen)
            return;
        seen = { box->windowTitle(), box->text(), box->icon(), true,
            !box->button(QMessageBox::Ok)->icon().isNull() };
        box->button(QMessageBox::Ok)->click();
    });
    watcher.start();
    action();
    watcher.stop();
    return seen;
}

// A window over a fresh directory that is the current one, as links.db goes there.
class TFormFixture {
public:
    // Directory and Form already exist when this body runs. The directory is made current here,
    // before any test can start a conversion, so that links.db does not land in the directory the
    // tests were started from.
    TFormFixture()
        : Before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(Directory.Path());
        Form.show();
        Form.activateWindow();
        // Keyboard focus needs an active window. A failure only warns, so tests that do without
        // the focus can still pass, while those that compare focusWidget() fail on their own.
        if (!QTest::qWaitForWindowActive(&Form))
            qWarning("the window did not become active");
    }
    // Runs before the members are destroyed, so Directory is no longer the current directory when
    // its turn comes.
    ~TFormFixture() { std::filesystem::current_path(Before_); }

    // The marker tells a file that was never created from one that is there but empty.
    std::string Db() const
    {
        std::string path = Directory / "links.db";
        return std::filesystem::exists(path) ? ReadWholeFile(path) : "(none)";
    }
    // Counts line ends, one for each record. The "(none)" marker holds no line end, so a missing
    // file counts as 0.
    long RecordCount() const
    {
        std::string db = Db();
        return std::count(db.begin(), db.end(), '\n');
    }
    // Writes over the same list.html each time, so a test can change the input between two runs;
    // the path is entered in Edit5 as if typed.
    void WriteList(int links)
    {
        WriteWholeFile(Directory / "list.html", SampleList(links));
        Form.Edit5->setText(QString::fromStdString(Directory / "list.html"));
    }

    TTemporaryDirectory Directory;
    TForm1 Form;

private:
    std::filesystem::path Before_;
};

// No line end follows the last line, just as toPlainText() gives none after the last block.
QString LogText(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    return text.join('\n');
}

// The text expected in Label3, tags included. It can show them only as plain text, which the
// control test checks as well.
constexpr const char* Sample = "<a href=http://www.example.com/><b>예제</b></a>\n"
                               "예제 사이트입니다.<br>\n"
                               "<a href=http://example.org/><b>링크</b></a>\n"
                               "링크 모음입니다.<br>\n"
                               "그리고 문서끝은 공백이 없어야합니다.";

constexpr Qt::Alignment LeftAligned = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment RightAligned = Qt::AlignRight | Qt::AlignVCenter;

// What the window must show of each control: its parent (nullptr for the
// window), place and size there (only the place for one sized to its text),
// start text, whether it takes the focus, and for labels and panels how the
// text is aligned.
struct TShownControl {
    const char* Name;
    const char* Parent;
    QRect Place;
    const char* Text;
    bool TakesFocus;
    Qt::Alignment Alignment = {};
    // When set, only the top left corner of Place is compared, and the zero size in the row is
    // ignored.
    bool SizedToText = false;
};

// Places are relative to the parent, and the rows fit together: GroupBox1 ends at 187 + 501 = 688,
// the window's width, and Memo1 begins at 181, where the group ends, and reaches 181 + 273 = 454,
// the window's height. Panel7 lies within Label3's rectangle, columns 10 to 148 of 2 to 498. The
// number of rows is checked too, so a control added to the window needs a row here.
const TShownControl ShownControls[] = {
    { "Panel6", nullptr, { 12, 10, 49, 19 }, "시작 N:", false, RightAligned },
    { "Edit6", nullptr, { 60, 10, 115, 20 }, "", true },
    { "Panel4", nullptr, { 12, 30, 49, 19 }, "이름:", false, RightAligned },
    { "Edit3", nullptr, { 60, 30, 115, 20 }, "Site Editor", true },
    { "Panel3", nullptr, { 12, 50, 49, 19 }, "매일:", false, RightAligned },
    { "Edit2", nullptr, { 60, 50, 115, 20 }, "site@example.com", true },
    { "Panel2", nullptr, { 12, 70, 49, 19 }, "분류명:", false, RightAligned },
    { "Edit1", nullptr, { 60, 70, 115, 20 }, "WebSource", true },
    { "Panel1", nullptr, { 12, 90, 49, 19 }, "입력일:", false, Centred },
    { "Edit4", nullptr, { 60, 90, 115, 20 }, "2001년-02월-01일", true },
    { "Panel5", nullptr, { 12, 110, 163, 19 }, "파일을 선택하세요... (Click)", false, Centred },
    { "Edit5", nullptr, { 12, 130, 163, 20 }, "", true },
    { "Button1", nullptr, { 12, 154, 165, 21 }, "Quorvane", true },
    { "Memo1", nullptr, { 0, 181, 688, 273 }, "", true },
    { "GroupBox1", nullptr, { 187, 0, 501, 181 }, "", false },
    { "Label1", "GroupBox1", { 6, 22, 0, 0 },
        "이 프로그램은 HTML 을 LINKS 2.5 형식의 DB 로 변화 시켜주는 유틸리티입니다.", false, LeftAligned, true },
    { "Label2", "GroupBox1", { 2, 42, 497, 26 }, "HTML 데이타 형식은 다음과 같아야 합니다.", false, LeftAligned },
    { "Label3", "GroupBox1", { 2, 68, 497, 111 }, Sample, false, RightAligned },
    { "Panel7", "GroupBox1", { 10, 76, 139, 97 }, "Velmoth.", false, Centred },
};

// Gives no alignment for a widget that is not a label, which matches the default in the rows that
// leave the alignment out.
Qt::Alignment AlignmentOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->alignment();
    return {};
}

double Share(QColor colour, QColor from, QColor to)
{
    auto rgb = [](QColor c) { return TRgb { c.red(), c.green(), c.blue() }; };
    return ShareOfTheWay(rgb(colour), rgb(from), rgb(to));
}

// Where the text lies in the label's picture, its frame left out: the
// smallest rectangle that holds every pixel at least a tenth of the way
// from the label's background to its text colour.
QRect ShownTextBounds(QLabel* label)
{
    // Measured on the painted picture, since a label does not tell where its glyphs ended up. The
    // result is in picture pixels, which equal widget pixels at a device pixel ratio of 1.
    QImage picture = label->grab().toImage();
    QColor background = label->palette().color(QPalette::Window);
    QColor text = label->palette().color(QPalette::WindowText);
    // Starts as a null rectangle, which gives way to the first pixel united with it. It stays
    // empty when no text shows, and the caller checks for that.
    QRect bounds;
    // The frame is cut off because its lines could differ enough from the background to count as
    // text.
    QRect inside = picture.rect().adjusted(label->frameWidth(), label->frameWidth(), -label->frameWidth(),
        -label->frameWidth());
    // QRect's bottom and right are the last row and column inside it, hence the <= in both loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (Share(picture.pixelColor(x, y), background, text) >= 0.1)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

}

class TForm1Test : public QObject {
    Q_OBJECT

private slots:
    void windowTakesItsCaptionSizeAndFrame()
    {
        TForm1 form;
        QCOMPARE(form.windowTitle(), QString("Quorvane Version ㄱ.ㄱ"));
        QCOMPARE(form.size(), QSize(688, 454));
        // Equal limits mean that the window cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(form.font().pixelSize(), 12);
        QVERIFY(!form.font().bold());
        QCOMPARE(form.Panel7->font().pixelSize(), 16);
        QVERIFY(form.Panel7->font().bold());
        QVERIFY(form.Label1->font().bold());
        QVERIFY(form.Label2->font().bold());
        QVERIFY(!form.Label3->font().bold());
    }

    // The window's font is the Korean one with a bold face of its own, so
    // that no bold is smeared on; the description takes its text's width.
    void boldIsTheFontsOwnFaceAndTheDescriptionFitsItsText()
    {
        TForm1 form;
        // The same family may be reported under its Latin or its Korean name, depending on the
        // locale, so either will do.
        QVERIFY(QStringList({ "NanumGothic", "나눔고딕" }).contains(QFontInfo(form.font()).family()));
        for (QWidget* bold : std::initializer_list<QWidget*> { form.Label1, form.Label2, form.Panel7 }) {
            QFontInfo face(bold->font());
            QVERIFY(face.bold());
            // A bold face made up from the regular one would still count as bold, so the style
            // name is compared as well.
            QCOMPARE(face.styleName(), QString("Bold"));
        }
        // The whole text, and a pixel more where the last glyph's ink passes
        // its advance.
        QFontMetrics metrics(form.Label1->font());
        int advance = metrics.horizontalAdvance(form.Label1->text());
        QVERIFY2(form.Label1->width() >= advance && form.Label1->width() <= advance + 1,
            qPrintable(QString("width %1, text %2").arg(form.Label1->width()).arg(advance)));
        QCOMPARE(form.Label1->height(), metrics.height());
        QVERIFY(form.GroupBox1->contentsRect().contains(form.Label1->geometry()));
    }

    // Each start text shows its start, and fits whole: with the cursor at
    // its end a field too narrow would have scrolled its first characters
    // out of view.
    void startTextsShowWhole()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QLineEdit* edit : { form.Edit1, form.Edit2, form.Edit3, form.Edit4 }) {
            QVERIFY(!edit->text().isEmpty());
            // The cursor must stand at the start first, since the start of the text is what a new
            // window is to show.
            QCOMPARE(edit->cursorPosition(), 0);
            edit->setCursorPosition(int(edit->text().size()));
            // The field scrolls as it paints.
            edit->repaint();
            // Asks which character lies one pixel from the left edge. Position 0 means that the
            // field did not scroll even with the cursor at the end, so the whole text fits.
            QVERIFY2(edit->cursorPositionAt(QPoint(1, edit->height() / 2)) == 0, qPrintable(edit->text()));
        }
    }

    // The tests run under a Korean locale: Qt's own dialogs and buttons
    // speak Korean, as the system's do on Windows.
    void qtsOwnTextsAreInTheSystemsLanguage()
    {
        QMessageBox box(QMessageBox::Critical, "caption", "text", QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("확인"));
        QFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        QCOMPARE(dialog.windowTitle(), QString("열기"));
    }

    void labelsAndTheStatusPanelShowTheirColours()
    {
        TForm1 form;
        QCOMPARE(form.Panel7->palette().color(QPalette::Window), QColor(0xFF, 0x86, 0x9B));
        QCOMPARE(form.Label2->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x00));
        QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(form.Label3->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
        // A palette colour alone paints nothing on a plain child widget; the background appears
        // only when the widget fills it.
        for (QWidget* filled : std::initializer_list<QWidget*> { form.Panel7, form.Label2, form.Label3 })
            QVERIFY(filled->autoFillBackground());
    }

    void everyControlStandsInPlaceWithItsStartText()
    {
        TForm1 form;
        for (const TShownControl& row : ShownControls) {
            QWidget* widget = form.Control(row.Name);
            QString name = QString::fromUtf8(row.Name);
            QCOMPARE(widget->objectName(), name);
            if (row.SizedToText)
                QCOMPARE(widget->pos(), row.Place.topLeft());
            else
                QCOMPARE(widget->geometry(), row.Place);
            // A row without a parent name expects the window itself, as the controls outside the
            // group box are its direct children.
            QCOMPARE(widget->parentWidget(), row.Parent ? form.Control(row.Parent) : &form);
            QCOMPARE(TextOf(widget), QString::fromUtf8(row.Text));
            QCOMPARE(widget->focusPolicy() != Qt::NoFocus, row.TakesFocus);
            QCOMPARE(AlignmentOf(widget), row.Alignment);
        }
        // No control besides those.
        qsizetype shown = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size()
            + form.GroupBox1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
        // Only direct children are counted, as Memo1, for one, has a viewport and scroll bars of
        // its own inside. The window has 15 and the group box 4, together the 19 rows of the
        // table.
        QCOMPARE(shown, qsizetype(std::size(ShownControls)));
        QVERIFY(form.Memo1->isReadOnly());
        QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(form.Label3->text().contains("http://"));
        // With Qt's automatic format the tags in the sample could be taken for rich text and
        // vanish from view.
        QCOMPARE(form.Label3->textFormat(), Qt::PlainText);
    }

    // The captions keep clear of their edges, as far as the panels' bevels
    // reach inside them and more, and stand in the middle of their height.
    void captionsStandFourPixelsInsideTheirEdgesAndMidwayUpTheirHeight_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("fromLeft");
        QTest::addColumn<bool>("fromRight");
        for (const char* right : { "Panel6", "Panel4", "Panel3", "Panel2", "Label3" })
            QTest::newRow(right) << right << false << true;
        for (const char* centred : { "Panel1", "Panel5", "Panel7" })
            QTest::newRow(centred) << centred << true << true;
        QTest::newRow("Label2") << "Label2" << true << false;
    }

    // Measures the painted text. In a panel 49 pixels wide, columns 0 to 48, the text may reach
    // column 44 at most, since 49 - 1 - 44 = 4. Up and down it may stand one pixel off the middle:
    // at a height of 19, rows 4 to 13 add up to 17 against 18, a difference of 1, and up to 2 is
    // allowed.
    void captionsStandFourPixelsInsideTheirEdgesAndMidwayUpTheirHeight()
    {
        QFETCH(QString, control);
        QFETCH(bool, fromLeft);
        QFETCH(bool, fromRight);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* label = qobject_cast<QLabel*>(form.Control(control.toStdString()));
        QVERIFY(label);
        QRect text = ShownTextBounds(label);
        QVERIFY(!text.isEmpty());
        QString where = QString("columns %1 to %2 and rows %3 to %4 of %5x%6")
                            .arg(text.left()).arg(text.right()).arg(text.top()).arg(text.bottom())
                            .arg(label->width()).arg(label->height());
        if (fromLeft)
            QVERIFY2(text.left() >= 4, qPrintable(where));
        if (fromRight)
            QVERIFY2(label->width() - 1 - text.right() >= 4, qPrintable(where));
        // Twice the middles, so that they stay whole.
        QVERIFY2(std::abs(text.top() + text.bottom() - (label->height() - 1)) <= 2, qPrintable(where));
    }

    void windowStandsCentredOnTheDesktop()
    {
        TForm1 form;
        form.show();
        // Takes the rectangle around all screens together, not just the one the window is on, and
        // below the frame with its title bar, not just the inside of the window.
        QRect desktop = form.screen()->virtualGeometry();
        QRect frame = form.frameGeometry();
        // Half the room to spare on each side, in whole pixels, and never
        // beyond the desktop's top or left edge.
        QCOMPARE(frame.left(), desktop.left() + std::max(0, (desktop.width() - frame.width()) / 2));
        QCOMPARE(frame.top(), desktop.top() + std::max(0, (desktop.height() - frame.height()) / 2));
    }

    void centredOriginHalvesTheRoomToSpare_data()
    {
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("origin");
        // 1280 - 694 leaves 586, half of which is 293; 1024 - 480 leaves 544, half of which is
        // 272.
        QTest::newRow("even room") << QSize(1280, 1024) << QSize(694, 480) << QPoint(293, 272);
        // 593 and 571 pixels to spare give 296 and 285, the odd pixel staying on the right and at
        // the bottom.
        QTest::newRow("odd room rounds down") << QSize(1281, 1025) << QSize(688, 454) << QPoint(296, 285);
        QTest::newRow("exactly the desktop") << QSize(688, 454) << QSize(688, 454) << QPoint(0, 0);
        QTest::newRow("larger than the desktop") << QSize(640, 480) << QSize(694, 480) << QPoint(0, 0);
        // Each direction is held at 0 on its own: 800 - 694 leaves 106 and gives 53, while 400 -
        // 480 is negative and gives 0.
        QTest::newRow("taller than the desktop") << QSize(800, 400) << QSize(694, 480) << QPoint(53, 0);
    }

    void centredOriginHalvesTheRoomToSpare()
    {
        QFETCH(QSize, desktop);
        QFETCH(QSize, window);
        QFETCH(QPoint, origin);
        TPoint found = CentredOrigin(desktop.width(), desktop.height(), window.width(), window.height());
        QCOMPARE(QPoint(found.X, found.Y), origin);
    }

    void tabCyclesThroughTheFieldsButtonAndLog()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        // Edit6 stands at both ends, so the last step proves that the cycle closes. Memo1 is part
        // of it, so Tab must also leave the log again.
        const std::vector<QWidget*> cycle { form.Edit6, form.Edit3, form.Edit2, form.Edit1, form.Edit4, form.Edit5,
            form.Button1, form.Memo1, form.Edit6 };
        QCOMPARE(QApplication::focusWidget(), form.Edit6);
        for (size_t i = 1; i < cycle.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), cycle[i]);
        }
        // Walks the same list from its end, so Shift+Tab must visit the controls in exactly the
        // reverse order.
        for (size_t i = cycle.size() - 1; i > 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), cycle[i - 1]);
        }
    }

    // Tab onto the button shows that it has the keyboard focus, as Space
    // presses it then; Tab away takes the sign off again.
    void button1ShowsKeyboardFocus()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        form.Edit5->setFocus(Qt::TabFocusReason);
        QImage before = form.Button1->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Button1);
        QImage focused = form.Button1->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QImage after = form.Button1->grab().toImage();
        QVERIFY2(focused != before, "the button looks the same with the focus as without");
        QCOMPARE(after, before);
    }

    // Enter presses it, so it is drawn as the default button.
    void button1IsDrawnAsTheDefaultButton()
    {
        TForm1 form;
        QVERIFY(form.Button1->isDefault());
    }

    void enterInEveryFieldAndOnTheButtonConverts()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        // One link makes one record for each run, and runs append to the same links.db, so the
        // record count equals the number of runs.
        fixture.WriteList(1);
        form.Edit6->setText("0");
        int runs = 0;
        // Seven controls with two Enter keys each come to 14 runs. The count is checked after each
        // key, so a key that does nothing or converts twice is caught at once.
        for (QWidget* widget : std::initializer_list<QWidget*> { form.Edit6, form.Edit3, form.Edit2, form.Edit1,
                 form.Edit4, form.Edit5, form.Button1 }) {
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Return);
            QCOMPARE(fixture.RecordCount(), ++runs);
            QCOMPARE(form.Panel7->text(), FromUtf8(DoneStatusText));
            QTest::keyClick(widget, Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(fixture.RecordCount(), ++runs);
        }
        // Escape, and Return with Shift held, must not convert: the count stays at 14.
        QTest::keyClick(form.Edit6, Qt::Key_Escape);
        QTest::keyClick(form.Edit6, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(form.Button1, Qt::Key_Escape);
        QCOMPARE(fixture.RecordCount(), runs);
    }

    void conversionShowsLogAndStatusAndWritesTheTypedValues()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        fixture.WriteList(2);
        // The first record takes the number after the one typed, so 41 makes the records 42 and
        // 43.
        form.Edit6->setText("41");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.Panel7->text(), FromUtf8(DoneStatusText));
        QCOMPARE(form.Memo1->toPlainText(), LogText(SampleLogLines(2)));
        QCOMPARE(fixture.Db(), SampleRecords(2, 42, WindowDefaults()));
    }

    // A browser's bookmark file converts as the list does, with the typed
    // values; its bookmarklet is left out.
    void bookmarkFileConvertsWithTheTypedValues()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        // Two proper bookmarks with a script between them. The expected log and records are the
        // very ones of a two-link list, so the folder heading and ADD_DATE must leave no trace,
        // and the script must not use up a number.
        WriteWholeFile(fixture.Directory / "bookmarks.html",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Work</H3>\n<DL><p>\n"
            "<DT><A HREF=\"http://site1.example/\" ADD_DATE=\"1584273600\">Title 1</A>\n<DD>About 1\n"
            "<DT><A HREF=\"javascript:void(0)\">Script</A>\n"
            "<DT><A HREF=\"http://site2.example/\">Title 2</A>\n<DD>About 2\n</DL><p>\n</DL><p>\n");
        form.Edit5->setText(QString::fromStdString(fixture.Directory / "bookmarks.html"));
        form.Edit6->setText("41");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.Panel7->text(), FromUtf8(DoneStatusText));
        QCOMPARE(form.Memo1->toPlainText(), LogText(SampleLogLines(2)));
        QCOMPARE(fixture.Db(), SampleRecords(2, 42, WindowDefaults()));
    }

    void failedRunShowsTheErrorBoxAndKeepsWhatWasLogged()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        WriteWholeFile(fixture.Directory / "list.html", SampleList(1) + "\n<a href=https://b/><b>B</b></a>\nD<br>");
        form.Edit5->setText(QString::fromStdString(fixture.Directory / "list.html"));
        form.Edit6->setText("0");
        TSeenBox box = CloseNextBoxDuring([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        QVERIFY(box.Seen);
        QCOMPARE(box.Caption, FromUtf8(ErrorBoxCaption));
        QCOMPARE(box.Text, FromUtf8(ErrorBoxText));
        QCOMPARE(box.Icon, QMessageBox::Critical);
        QVERIFY2(!box.OkHasIcon, "a message box's button shows its text alone, as on Windows");
        QCOMPARE(form.Panel7->text(), FromUtf8(WaitStatusText));
        QCOMPARE(form.Memo1->toPlainText(), LogText(SampleLogLines(1)));
        QCOMPARE(fixture.Db(), SampleRecords(1, 1, WindowDefaults()));
    }

    void enterAtStartRunsWithEmptyFieldsIntoTheErrorBox()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        // Shows that no run has taken place before the key is pressed.
        QCOMPARE(form.Panel7->text(), QString("Velmoth."));
        TSeenBox box = CloseNextBoxDuring([&] { QTest::keyClick(form.Edit6, Qt::Key_Return); });
        QVERIFY(box.Seen);
        QCOMPARE(box.Text, FromUtf8(ErrorBoxText));
        QCOMPARE(form.Memo1->toPlainText(), QString());
        // The run fails before links.db is created, so not even an empty file is left behind.
        QCOMPARE(fixture.Db(), std::string("(none)"));
    }

    void logShowsTheLastLinesOfTheRun()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        fixture.WriteList(100);
        form.Edit6->setText("0");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QScrollBar* bar = form.Memo1->verticalScrollBar();
        // Proves first that the log is longer than the pane; otherwise the comparison after it
        // would hold with no scrolling at all.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QRect bottom = form.Memo1->viewport()->rect();
        // Takes the block shown two pixels above the bottom edge and checks that none follows it,
        // so the last line is really in view and not just the scroll bar at its end.
        QCOMPARE(form.Memo1->cursorForPosition(bottom.bottomLeft() - QPoint(0, 2)).block().next().isValid(), false);
    }

    void secondRunShowsOnlyItsOwnLines()
    {
        TFormFixture fixture;
        TForm1& form = fixture.Form;
        fixture.WriteList(3);
        form.Edit6->setText("0");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // Shorter than the first list, so lines left from the first run would show up in the
        // comparison.
        fixture.WriteList(1);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.Memo1->toPlainText(), LogText(SampleLogLines(1)));
    }

    void chooserReplacesThePathAndCancelKeepsIt()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Longer than the field: its start shows, as on Windows.
        std::optional<QString> answer = "/home/user/" + QString(200, 'x') + "/links.html";
        // Stands in for the file dialog. It holds `answer` by reference, so the test turns a
        // choice into a cancel later by emptying `answer`, without setting another chooser.
        form.SetFileChooser([&](QWidget*, TFileChooserState& state) {
            if (answer)
                state.LastFile = *answer;
            return answer;
        });
        form.Edit5->setText("typed by hand");
        QTest::mouseClick(form.Panel5, Qt::LeftButton);
        // Copied now, since `answer` is emptied before the path is compared for the last time.
        const QString chosen = *answer;
        QCOMPARE(form.Edit5->text(), chosen);
        QCOMPARE(form.Edit5->cursorPosition(), 0);
        // The field scrolls as it paints: its first character is the one shown at its left.
        form.Edit5->repaint();
        QCOMPARE(form.Edit5->cursorPositionAt(QPoint(1, form.Edit5->height() / 2)), 0);
        QCOMPARE(form.OpenDialog1.LastFile, chosen);
        // An empty answer means that the user cancelled: the typed path must stay, and LastFile
        // must still name the earlier choice.
        answer.reset();
        form.Edit5->setText("typed again");
        QTest::mouseClick(form.Panel5, Qt::LeftButton);
        QCOMPARE(form.Edit5->text(), QString("typed again"));
        QCOMPARE(form.OpenDialog1.LastFile, chosen);
    }

    void chooserOffersTheFourFilters()
    {
        // Qt expects the filters in one string, parted by two semicolons.
        QCOMPARE(QtFileFilter(Form1Layout().FileFilter), QString("HTML (*.HTML);;HTM (*.HTM);;TEXT (*.TXT);;All Files (*.*)"));
    }

    void logPaneKeepsTheLastLinesAndSaysHowManyWereLeftOut()
    {
        QPlainTextEdit memo;
        // Keeps three lines. After Clear five are added, so the first two, "a" and the empty one,
        // are left out and counted in the note; "old" was cleared before and does not count.
        TLogPane log(3);
        log.Add("old");
        log.ShowIn(&memo);
        log.Clear();
        for (const char* line : { "a", "", "c", "d", "e" })
            log.Add(line);
        // Clear and Add work on the kept lines only; the memo changes at the next ShowIn.
        QCOMPARE(memo.toPlainText(), QString("old"));
        log.ShowIn(&memo);
        QCOMPARE(memo.toPlainText(), QString::fromStdString(TLogLines::OmittedLinesNote(2)) + "\nc\nd\ne");
        log.Clear();
        log.Add("");
        log.Add("");
        log.ShowIn(&memo);
        // Two empty lines must make two blocks. Joined they are a single line end, which would be
        // easy to lose.
        QCOMPARE(memo.blockCount(), 2);
    }

    void exceptionInAHandlerIsShownAndTheProgramGoesOn()
    {
        TForm1 form;
        form.SetFileChooser([](QWidget*, TFileChooserState&) -> std::optional<QString> {
            throw std::runtime_error("the chooser broke");
        });
        TSeenBox box = CloseNextBoxDuring([&] { QTest::mouseClick(form.Panel5, Qt::LeftButton); });
        QVERIFY(box.Seen);
        QCOMPARE(box.Caption, QString("Quorvane "));
        QCOMPARE(box.Text, QString("the chooser broke"));
        QCOMPARE(box.Icon, QMessageBox::Critical);
        QVERIFY2(!box.OkHasIcon, "a message box's button shows its text alone, as on Windows");
        form.SetFileChooser([](QWidget*, TFileChooserState&) -> std::optional<QString> { return "/after/the/box"; });
        QTest::mouseClick(form.Panel5, Qt::LeftButton);
        QCOMPARE(form.Edit5->text(), QString("/after/the/box"));
    }

    void exceptionWhileCreatingTheWindowIsShownAndEndsWithZero()
    {
        // Starts at -1, so that 0 can only come from RunQuorvane having returned.
        int exitCode = -1;
        TSeenBox box = CloseNextBoxDuring([&] {
            // The factory throws before there is a window, so the box must come up without one,
            // and Form1 must be null afterwards.
            exitCode = RunQuorvane([]() -> std::unique_ptr<TForm1> { throw std::runtime_error("no window today"); });
        });
        QCOMPARE(exitCode, 0);
        QVERIFY(box.Seen);
        QCOMPARE(box.Caption, QString("Quorvane "));
        QCOMPARE(box.Text, QString("no window today"));
        QCOMPARE(Form1, nullptr);
    }

    void closingTheWindowEndsTheLoopWithZero()
    {
        // Set up beforehand, because RunQuorvane returns only when its loop ends. The timer fires
        // inside that loop, when Form1 points to the window.
        QTimer::singleShot(50, [] { Form1->close(); });
        QCOMPARE(RunQuorvane([] { return std::make_unique<TForm1>(); }), 0);
    }
};

// The application object comes first, as no widget may be created without one, and it outlives the
// test object. Command line arguments are not passed on to Qt Test, so all tests run each time;
// the result is the number of failed ones.
int main(int, char** argv)
{
    TQuorvaneApplication application(argv[0]);
    TForm1Test test;
    return QTest::qExec(&test);
}

#include "Form1Test.moc"
