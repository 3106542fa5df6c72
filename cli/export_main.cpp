/*
 * Prepares the standard streams, then exits with the export command's status.
 */
#include "cli/ExportCommand.h"
#include "cli/StandardStreams.h"
#include "cli/SystemText.h"

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    return RunExportCommand(ProgramArguments(argc, argv));
}
