#pragma once
// A process a test starts: ended and reaped when the object goes, so that no
// test leaves one behind whatever way it ends.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Null-terminated pointers into `strings`, as the exec family takes its
// arguments and environment.
inline std::vector<char*> ExecList(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    for (std::string& entry : strings)
    {
        list.push_back(entry.data());
    }
    list.push_back(nullptr);
    return list;
}

class ChildProcess
{
public:
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }

protected:
    // `endSignal` is sent if the process still runs when the object goes.
    explicit ChildProcess(int endSignal) : endSignal_(endSignal) {}
    ~ChildProcess()
    {
        if (pid_ > 0)
        {
            kill(pid_, endSignal_);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid_ = -1;

private:
    int endSignal_;
};
