#include "scene/TraversalContext.h"

namespace
{

// Stamps are never reused, so a node stamped by an earlier pass, or by a
// context that no longer exists, never looks computed to a new pass.
std::uint64_t nextPassStamp = 1;

}  // namespace

TraversalContext::TraversalContext() : passStamp_(nextPassStamp++) {}

TraversalContext::TraversalContext(const Camera& camera) : Camera(camera), passStamp_(nextPassStamp++) {}

void TraversalContext::StartNewPass()
{
    passStamp_ = nextPassStamp++;
}
