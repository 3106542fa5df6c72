#include "cli/ConvertCommand.h"
#include "platform/StandardStreams.h"
#include "platform/SystemText.h"
#include "platform/Translation.h"

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    UseMessageCatalogue();
    return RunConvertCommand(ProgramArguments(argc, argv));
}
