#include "cli/ConvertCommand.h"
#include "cli/StandardStreams.h"
#include "cli/SystemText.h"

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    return RunConvertCommand(ProgramArguments(argc, argv));
}
