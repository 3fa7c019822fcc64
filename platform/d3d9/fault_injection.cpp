/*
 * Defines the process-wide device counters and the one fault record, which Faults creates on its
 * first call.
 */
#include "platform/d3d9/fault_injection.h"

namespace varnholm::d3d9
{

constinit std::atomic<std::uint32_t> ResetCalls{0};
constinit std::atomic<std::uint64_t> TexelBytesUploaded{0};
constinit std::atomic<std::uint64_t> TexelBytesReadBack{0};

InjectedFaults& Faults()
{
    static InjectedFaults faults;
    return faults;
}

}  // namespace varnholm::d3d9
