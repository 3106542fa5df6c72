#include "platform/ClosedStandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

bool IsClosed(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) < 0 && errno == EBADF;
}

}

TClosedStandardStreams FillClosedStandardStreams()
{
    TClosedStandardStreams closed { IsClosed(STDIN_FILENO), IsClosed(STDOUT_FILENO), IsClosed(STDERR_FILENO) };
    // open takes the lowest free number, so going upwards fills each gap;
    // should /dev/null be missing, a gap stays and the run goes on as before.
    for (bool gap : { closed.Input, closed.Output, closed.Error }) {
        if (gap)
            (void)::open("/dev/null", O_RDWR);
    }
    return closed;
}
