#include "platform/ClosedStandardStreams.h"
#include "qt/Form1.h"
#include "qt/QuorvaneApplication.h"

#include <csignal>

int main(int, char** argv)
{
    // Before anything opens a file: links.db must never take the place of a
    // closed standard stream, where Qt's messages would be written into it.
    FillClosedStandardStreams();
    // A file size limit is a write failure the run reports, not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
    TQuorvaneApplication application(argv[0]);
    return RunQuorvane([] { return std::make_unique<TForm1>(); });
}
