#include "ConvertCommand.h"
#include "StandardStreams.h"
#include "SystemText.h"

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    return RunConvertCommand(ProgramArguments(argc, argv));
}
