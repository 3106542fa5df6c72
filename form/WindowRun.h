#pragma once

// One press of the convert button as the window shows it: the run's events
// turned into the four operations of TRunView, with the window's own texts.
// A run empties the log and shows "Wait...", adds three log lines a link,
// and ends showing "Write OK..." or the one error box that stands for every
// failure. No toolkit.

#include "conversion/run/RunConversion.h"
#include "conversion/run/RunEvents.h"
#include "form/Form1Layout.h"
#include "form/RunView.h"

#include <string_view>

inline constexpr std::string_view WaitStatusText = "Wait...";
inline constexpr std::string_view DoneStatusText = "Write OK...";
inline constexpr std::string_view ErrorBoxText = "자료 구조가 잘못되어 변환에 실패하였습니다.";
inline constexpr std::string_view ErrorBoxCaption = "에러 ";

// The log's three lines of a link, each ended by LF: a run that reads its
// list in pieces makes them beside the reading (no value holds an LF).
class TWindowLogWords final : public TLinkLogWords {
public:
    void Append(std::string& log, const TLinkText& link) const override;
};

class TWindowRunEvents final : public TRunEvents {
public:
    explicit TWindowRunEvents(TRunView& view)
        : View_(view)
    {
    }

    void Started() override;
    void LinkRead(const TLinkText& link) override;
    const TLinkLogWords* LogWords() const override { return &Words_; }
    // The lines of TWindowLogWords, each added as LinkRead adds them.
    void LinksLogged(std::string_view log) override;
    void Succeeded(const TRunSummary& summary) override;
    void Failed(const TRunSummary& summary) override;

private:
    TRunView& View_;
    TWindowLogWords Words_;
};

// The run of the fields' texts: the input is a link list or a browser's
// bookmark file, as its first bytes show; every link takes the window's
// values; links.db is the current folder's.
TRunRequest WindowRunRequest(const TFieldTexts& fields, TFileSystem& fileSystem = SystemFileSystem());

// The run of the texts typed, numbered after the start number.
void RunFromWindow(const TFieldTexts& fields, TRunView& view, TFileSystem& fileSystem = SystemFileSystem());

// What a run that fails before it starts shows: for a window that cannot
// turn what was typed into the run's values. The view sees the calls of a
// run whose start number failed.
void ReportFailedRun(TRunView& view);
// The same for a field the system's code page cannot hold, the log saying
// which before the box, as the box says the same for every failure.
void ReportFailedRun(TRunView& view, const EFieldNotHeld& field);
