#pragma once
// A virtual X server of the test's own, with screens of chosen sizes: the
// shared server's single screen cannot show how the program meets small or
// several displays. The server ends with the object.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "saver/ChildProcess.h"

extern char** environ;

class PrivateXServer : private ChildProcess
{
public:
    // Screens as "<width>x<height>x<depth>", screen 0 first.
    explicit PrivateXServer(const std::vector<std::string>& screens) : ChildProcess(SIGTERM)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
        {
            return;
        }
        const std::string displayFd = std::to_string(pipeEnds[1]);
        std::vector<std::string> arguments = {"Xvfb",      "-displayfd", displayFd,
                                              "-nolisten", "tcp",        "-noreset"};
        for (std::size_t i = 0; i < screens.size(); ++i)
        {
            arguments.insert(arguments.end(), {"-screen", std::to_string(i), screens[i]});
        }
        std::vector<char*> argv = ExecList(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
        {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        {
            number += c;
        }
        close(pipeEnds[0]);
        if (!number.empty())
        {
            display_ = ":" + number;
        }
    }
    // ":<n>", or empty when the server did not start.
    const std::string& Display() const { return display_; }

private:
    std::string display_;
};
