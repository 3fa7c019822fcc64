#include "platform/d3d9/fault_injection.h"

namespace varnholm::d3d9
{

constinit std::atomic<std::uint32_t> ResetCalls{0};

InjectedFaults& Faults()
{
    static InjectedFaults faults;
    return faults;
}

}  // namespace varnholm::d3d9
