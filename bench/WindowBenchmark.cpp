// How long the window takes from a press of the convert button to
// "Write OK..." over a list of N links, the log pane included, and the
// process's peak memory. Runs on any Qt platform; use offscreen for numbers.
// Usage: window_benchmark LINKS [DIRECTORY]

#include "qt/BevelPanel.h"
#include "qt/Form1.h"
#include "qt/QuorvaneApplication.h"
#include "form/WindowRun.h"

#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

void WriteList(const std::string& path, long links)
{
    // Binary, so that the CR LF written here stays as it is on each platform.
    std::ofstream list(path, std::ios::binary);
    std::string pair;
    for (long n = 1; n <= links; ++n) {
        pair = "<a href=http://site" + std::to_string(n) + ".example/><b>Example site number " + std::to_string(n)
            + "</b></a>\r\nA description of the site, long enough to be like the real ones.<br>";
        if (n < links)
            pair += "\r\n";
        list << pair;
    }
}

long PeakMemoryKiB()
{
    // The highest resident size of the process so far, Qt and the writing of the list included;
    // Linux counts it in KiB.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_benchmark LINKS [DIRECTORY]\n");
        return 2;
    }
    long links = std::atol(argv[1]);
    std::filesystem::path directory = argc > 2 ? argv[2] : std::filesystem::temp_directory_path() / "quorvane-window-benchmark";
    std::filesystem::create_directories(directory);
    // From here on the plain names list.html and links.db mean files in this directory; a links.db
    // of an earlier run is removed so that this one starts without it.
    std::filesystem::current_path(directory);
    std::filesystem::remove("links.db");
    WriteList("list.html", links);

    // Qt needs the application object before the first widget is made.
    TQuorvaneApplication application(argv[0]);
    TForm1 form;
    form.show();
    // Handles the events that showing the window has left pending, before the clock starts.
    QApplication::processEvents();
    form.Edit6->setText("0");
    form.Edit5->setText("list.html");

    auto start = std::chrono::steady_clock::now();
    // The handler is called directly, without a mouse event; events it leaves pending, such as
    // repaints, are handled before the clock stops.
    form.Button1Click(form.Button1);
    QApplication::processEvents();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Only the exact status text counts as success, and it decides the exit status.
    bool done = form.Panel7->text() == QString::fromUtf8(DoneStatusText.data(), qsizetype(DoneStatusText.size()));
    std::printf("links %ld  press to \"Write OK...\" %.3f s  log lines shown %d  peak memory %.1f MiB  %s\n", links,
        seconds, form.Memo1->blockCount(), PeakMemoryKiB() / 1024.0, done ? "ok" : "FAILED");
    std::filesystem::remove("list.html");
    std::filesystem::remove("links.db");
    return done ? 0 : 1;
}
