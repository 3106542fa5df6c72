#include "tests/LinksDefPerl.h"

#include "tests/Process.h"

#include <cstdlib>
#include <stdexcept>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One child a file, so that each requires it into a fresh %db_def; every
// line the parent and the children print starts with the file's number.
const char* const Reader = R"perl(
use B ();
sub hexed { my ($v) = @_; defined $v ? unpack('H*', $v) : '' }
sub field { my ($v) = @_; ref $v eq 'CODE' ? '&' . B::svref_2object($v)->GV->NAME : hexed($v) }
$| = 1;
for my $i (0 .. $#ARGV) {
    my $child = fork;
    die "fork: $!" unless defined $child;
    if (!$child) {
        if (!eval { require $ARGV[$i]; 1 }) {
            print "$i refused ", hexed($@), "\n";
            exit 1;
        }
        for my $name (sort { $db_def{$a}[0] <=> $db_def{$b}[0] } keys %db_def) {
            my @f = ref $db_def{$name} eq 'ARRAY' ? @{ $db_def{$name} } : ();
            print join(' ', $i, 'column', hexed($name), 0 + $f[0], hexed($f[1]), 0 + $f[3], $f[4] ? 1 : 0,
                field($f[5]), field($f[6])), "\n";
        }
        no strict 'refs';
        for my $name (qw(db_url db_title db_category db_modified db_contact_name db_contact_email)) {
            my $v = ${"main::$name"};
            print "$i $name ", defined $v ? 0 + $v : '-', "\n";
        }
        for my $name (qw(db_key db_delim)) {
            my $v = ${"main::$name"};
            print "$i $name ", defined $v ? hexed($v) : '-', "\n";
        }
        exit 0;
    }
    waitpid $child, 0;
    print "$i status ", $? >> 8, "\n";
}
)perl";

std::optional<std::string> PerlOnPath()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string candidate = (folder.empty() ? "." : folder) + "/perl";
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::string Unhexed(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}

std::optional<std::vector<TPerlReading>> ReadWithPerl(const std::vector<std::string>& paths, std::string& whyNot)
{
    std::optional<std::string> perl = PerlOnPath();
    if (!perl) {
        whyNot = "perl is missing: Perl is the oracle of how links.def reads";
        return std::nullopt;
    }
    std::vector<std::string> command { *perl, "-e", Reader };
    command.insert(command.end(), paths.begin(), paths.end());
    TProcessResult run = RunProcess(command);
    if (run.ExitStatus != 0)
        throw std::runtime_error("perl failed: " + run.Error);
    std::vector<TPerlReading> readings(paths.size());
    std::istringstream lines(run.Output);
    for (std::string line; std::getline(lines, line);) {
        size_t space = line.find(' ');
        size_t index = std::stoul(line.substr(0, space));
        std::string rest = line.substr(space + 1);
        if (rest.starts_with("status "))
            readings.at(index).Taken = rest == "status 0";
        else if (rest.starts_with("refused "))
            readings.at(index).Refusal = Unhexed(rest.substr(8));
        else
            readings.at(index).Lines.push_back(rest);
    }
    return readings;
}
