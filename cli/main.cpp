/*
 * Sets up the standard streams and message catalogue before the command's result becomes the exit
 * status.
 */
#include "cli/ConvertCommand.h"
#include "cli/StandardStreams.h"
#include "cli/SystemText.h"
#include "platform/Translation.h"

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    UseMessageCatalogue();
    return RunConvertCommand(ProgramArguments(argc, argv));
}
