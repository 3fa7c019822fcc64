#pragma once

#include <cstdint>
#include <memory>

// Something to run later with no arguments: held by timers and deferred actions, which own it.
class Callback
{
public:
    virtual void Invoke() = 0;
    // Owners delete callbacks through this base.
    virtual ~Callback() = default;
};

// Runs one method of a target object. The member pointer carries any adjustment to the class part that
// declares the method, virtual bases included.
template <typename T>
class MethodCallback : public Callback
{
public:
    using Method = void (T::*)();

    MethodCallback(T* target, Method method) : method_(method), target_(target) {}

    // A new callback of method on target, owned by the caller.
    static std::unique_ptr<MethodCallback> Create(T* target, Method method)
    {
        return std::make_unique<MethodCallback>(target, method);
    }

    // Calls the method on the target; nothing when either is unset.
    void Invoke() override
    {
        if (target_ != nullptr && method_ != nullptr)
            (target_->*method_)();
    }

private:
    Method method_;
    T* target_;
};

// Runs a function on an object with two argument words.
class FunctionCallback : public Callback
{
public:
    using Function = void (*)(void* object, std::intptr_t argument1, std::intptr_t argument2);

    FunctionCallback(Function function, void* object, std::intptr_t argument1, std::intptr_t argument2)
        : function_(function), object_(object), argument1_(argument1), argument2_(argument2)
    {
    }

    // Calls function (object, argument 1, argument 2); nothing when the function or the object is unset.
    void Invoke() override
    {
        if (function_ != nullptr && object_ != nullptr)
            function_(object_, argument1_, argument2_);
    }

private:
    Function function_;
    void* object_;
    std::intptr_t argument1_;
    std::intptr_t argument2_;
};
