#include "cli/ExportCommand.h"
#include "platform/StandardStreams.h"
#include "platform/SystemText.h"
#include "platform/Translation.h"

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    UseMessageCatalogue();
    return RunExportCommand(ProgramArguments(argc, argv));
}
