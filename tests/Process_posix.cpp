/*
 * Runs programs as children through fork and execv, with their standard streams either exchanged
 * with the caller or all on /dev/null. RunProcess makes the descriptors, Start forks, Exchange
 * moves bytes until both outputs end, and only then does WaitForProcess collect the status. Setup
 * that fails in the parent throws std::runtime_error, while a failed chdir or execv in the child
 * shows as exit status 126 or 127.
 */
#include "tests/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string(what) + " failed");
}

// Feeds the child's input and gathers both outputs without blocking on any.
void Exchange(int input, int output, int error, std::string_view toChild, TProcessResult& result)
{
    size_t fed = 0;
    if (toChild.empty()) {
        ::close(input);
        input = -1;
    }
    while (output >= 0 || error >= 0) {
        // Rebuilt each round because closed descriptors become -1, which poll skips. After EINTR
        // the zeroed revents make the round do nothing.
        pollfd fds[3] = { { output, POLLIN, 0 }, { error, POLLIN, 0 }, { input, POLLOUT, 0 } };
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            // A pipe ends with 0, but a terminal whose program side has closed gives an error
            // (EIO), so both count as the end of the stream.
            if (count > 0) {
                (i == 0 ? result.Output : result.Error).append(buffer, count);
                continue;
            }
            ::close(fds[i].fd);
            (i == 0 ? output : error) = -1;
        }
        if (input >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t count = ::write(input, toChild.data() + fed, toChild.size() - fed);
            if (count > 0)
                fed += count;
            // Closing after the last byte gives the child its end of file. After a failed write
            // the rest of the input is dropped.
            if (count <= 0 || fed == toChild.size()) {
                ::close(input);
                input = -1;
            }
        }
    }
    if (input >= 0)
        ::close(input);
}

}

namespace {

// Forks a child that runs `command` with the given standard streams.
pid_t Start(const std::vector<std::string>& command, const TProcessOptions& options, int input, int output, int error)
{
    pid_t child = ::fork();
    Check(child >= 0, "fork");
    if (child != 0)
        return child;
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(error, 2);
    if (!options.WorkingDirectory.empty() && ::chdir(options.WorkingDirectory.c_str()) != 0)
        ::_exit(126);
    // Runs after the redirection, so it can close a standard stream, and before execv, so that
    // limits and user changes carry over to the program.
    if (options.PrepareChild)
        options.PrepareChild();
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
}

// A pseudo-terminal: the controlling side in [0], the program's side in [1].
void OpenTerminal(int ends[2])
{
    ends[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    Check(ends[0] >= 0 && ::grantpt(ends[0]) == 0 && ::unlockpt(ends[0]) == 0, "posix_openpt");
    ends[1] = ::open(::ptsname(ends[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    Check(ends[1] >= 0, "open the terminal");
    // Outside raw mode a terminal may turn each "\n" written into "\r\n".
    termios mode {};
    Check(::tcgetattr(ends[1], &mode) == 0, "tcgetattr");
    ::cfmakeraw(&mode);
    Check(::tcsetattr(ends[1], TCSANOW, &mode) == 0, "tcsetattr");
}

}

TProcessResult RunProcess(const std::vector<std::string>& command, const TProcessOptions& options)
{
    int input[2], output[2], error[2];
    Check(::pipe2(input, O_CLOEXEC) == 0 && ::pipe2(error, O_CLOEXEC) == 0, "pipe");
    if (options.OutputToTerminal)
        OpenTerminal(output);
    else
        Check(::pipe2(output, O_CLOEXEC) == 0, "pipe");
    // This process must then close its copies of the child's ends: while it held output[1] or
    // error[1], Exchange would never see those streams end.
    pid_t child = Start(command, options, input[0], output[1], error[1]);
    ::close(input[0]);
    ::close(output[1]);
    ::close(error[1]);
    ::signal(SIGPIPE, SIG_IGN);
    TProcessResult result;
    Exchange(input[1], output[0], error[0], options.Input, result);
    result.ExitStatus = WaitForProcess(child, &result.Signal);
    return result;
}

int StartProcess(const std::vector<std::string>& command, const TProcessOptions& options)
{
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    Check(null >= 0, "open /dev/null");
    pid_t child = Start(command, options, null, null, null);
    ::close(null);
    return child;
}

int WaitForProcess(int process, int* signal)
{
    int status = 0;
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR) { }
    if (signal)
        *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A child that exits with 3 gives 3 and signal 0; one ended by SIGKILL gives -1 and signal 9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
