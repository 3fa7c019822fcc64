#include "platform/d3d9/fault_injection.h"

namespace varnholm::d3d9
{

InjectedFaults& Faults()
{
    static InjectedFaults faults;
    return faults;
}

}  // namespace varnholm::d3d9
