#include "Form1.h"
#include "QuorvaneApplication.h"

int main(int, char** argv)
{
    TQuorvaneApplication application(argv[0]);
    return RunQuorvane([] { return std::make_unique<TForm1>(); });
}
