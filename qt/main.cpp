#include "Form1.h"
#include "QuorvaneApplication.h"

#include <csignal>

int main(int, char** argv)
{
    // A file size limit is a write failure the run reports, not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
    TQuorvaneApplication application(argv[0]);
    return RunQuorvane([] { return std::make_unique<TForm1>(); });
}
