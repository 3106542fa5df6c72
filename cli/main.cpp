#include "ConvertCommand.h"
#include "StandardStreams.h"

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    return RunConvertCommand(std::vector<std::string>(argv + 1, argv + argc));
}
