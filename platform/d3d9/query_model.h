#pragma once
// The life of a Direct3D query: signaled, building (between BEGIN and END),
// issued (waiting for its result). Kept apart from OpenGL so it can be tested.

#include "d3d9types.h"

namespace varnholm::d3d9
{

class QueryModel
{
public:
    enum class State
    {
        Signaled,
        Building,
        Issued
    };
    // What the backend must do for an Issue call.
    enum class Action
    {
        None,
        Begin,
        Restart,
        End,
        EndEmpty,
        Invalid
    };

    State Current() const { return state_; }
    bool HasResult() const { return hasResult_; }

    // BEGIN starts counting (again, when already building); END stops it.
    Action Issue(DWORD flags)
    {
        if (flags == D3DISSUE_BEGIN)
        {
            const Action action = state_ == State::Building ? Action::Restart : Action::Begin;
            state_ = State::Building;
            return action;
        }
        if (flags == D3DISSUE_END)
        {
            const Action action = state_ == State::Building ? Action::End : Action::EndEmpty;
            state_ = State::Issued;
            return action;
        }
        return Action::Invalid;
    }

    // GetData may be asked only once the query is no longer building.
    bool CanAnswer() const { return state_ != State::Building; }
    void ResultArrived()
    {
        state_ = State::Signaled;
        hasResult_ = true;
    }

private:
    State state_ = State::Signaled;
    bool hasResult_ = false;
};

}  // namespace varnholm::d3d9
