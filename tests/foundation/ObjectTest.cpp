/*
 * Checks the object foundation: reference counts that report to an owner, observers told of
 * destruction, casting between interface parts of one object, type ids with per-type destroy
 * routines, and callbacks bound to methods or plain functions. Watcher stands in as owner or
 * observer and records each pointer it is given, so a test can check how many notifications
 * arrived and which address each one carried. The Drawable, Named, Sprite, Ticker and Panel
 * classes share one virtual Object part, so the Object address differs from the most-derived
 * address. Casts and callbacks must therefore adjust pointers rather than reuse them.
 */
#include "foundation/AnyValue.h"
#include "foundation/Callback.h"
#include "foundation/Object.h"
#include "foundation/TypeRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Records what it is told about other objects.
class Watcher : public Object
{
public:
    // Appends every call, duplicates included, so a repeated notice for the same object shows up
    // as two entries.
    void OnUnreferenced(Object* object) override { unreferenced.push_back(object); }
    void OnDestroyed(Object* object) override { destroyed.push_back(object); }

    std::vector<Object*> unreferenced;
    std::vector<Object*> destroyed;
};

class Owned : public Object
{
public:
    // Setting owner_ makes the owner the one told when this object's count reaches zero.
    explicit Owned(Object* owner) { owner_ = owner; }
};

// Trace: two AddRef calls give 2, and one Release gives 1 with no notice. The next Release reaches
// 0 and tells the owner. A Release already at 0 keeps the count at 0 and tells the owner again,
// which is why the owner's list holds two entries.
TEST(ObjectTest, CountNeverDropsBelowZeroAndTellsTheOwnerAtZero)
{
    Watcher owner;
    Owned object(&owner);
    EXPECT_EQ(object.GetRefCount(), 0);
    object.AddRef();
    object.AddRef();
    object.Release();
    EXPECT_EQ(object.GetRefCount(), 1);
    EXPECT_TRUE(owner.unreferenced.empty());
    object.Release();
    object.Release();
    EXPECT_EQ(object.GetRefCount(), 0);
    EXPECT_EQ(owner.unreferenced, (std::vector<Object*>{&object, &object}));
}

// The copy starts at count 0 with no observer, so destroying it inside the braces must leave the
// watcher's list empty.
TEST(ObjectTest, CopyIsANewObjectWithoutCountOrObserver)
{
    Watcher watcher;
    Object original;
    original.AddRef();
    original.SetObserver(&watcher);
    {
        Object copy(original);
        EXPECT_EQ(copy.GetRefCount(), 0);
    }
    EXPECT_TRUE(watcher.destroyed.empty());
    // With the observer cleared, destroying original at the end of the test reports to nobody.
    original.SetObserver(nullptr);
}

// Ids start at 1 or higher because 0 has no destroy routine and reads as no type. An id past every
// registered one also yields null.
TEST(TypeRegistryTest, IdsCountUpInOrderOfFirstUseAndStayTheSame)
{
    struct First
    {
    };
    struct Second
    {
    };
    const int first = TypeRegistry::TypeId<First>();
    const int second = TypeRegistry::TypeId<Second>();
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(TypeRegistry::TypeId<First>(), first);
    // A const-qualified type gets the same id as the plain type.
    EXPECT_EQ(TypeRegistry::TypeId<const First>(), first);
    // An empty struct has nothing to destroy, so its routine is the shared DoNothing.
    EXPECT_EQ(TypeRegistry::GetDestroyRoutine(first), &DoNothing);
    EXPECT_EQ(TypeRegistry::GetDestroyRoutine(0), nullptr);
    EXPECT_EQ(TypeRegistry::GetDestroyRoutine(second + 1000), nullptr);
}

TEST(TypeRegistryTest, AValueInAStaticMadeBeforeItsTypeWasFirstUsedIsDestroyedAtExit)
{
    // A fresh process, so that this type's id and the table of destroy routines are both made
    // after the static that holds the value (statics die in reverse order of construction).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct LateType
            {
                String text = "late";
            };
            static AnyValue held;
            held.Set(LateType{});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TypeRegistryTest, DestroyRoutineRunsTheDestructorInPlace)
{
    struct Tracked
    {
        ~Tracked() { ++*destroyed; }
        int* destroyed;
    };
    int destroyed = 0;
    // Raw storage has no destructor of its own, so the counter can reach 1 only through the
    // destroy routine.
    alignas(Tracked) unsigned char block[sizeof(Tracked)];
    new (block) Tracked{&destroyed};
    TypeRegistry::GetDestroyRoutine(TypeRegistry::TypeId<Tracked>())(block);
    EXPECT_EQ(destroyed, 1);
}

// Two interfaces over one virtual Object part, as engine classes are built.
class Drawable : public virtual Object
{
public:
    // Answers its own id with this part's address and hands every other id to Object::Cast.
    bool Cast(int typeId, void*& out) override
    {
        if (typeId == TypeRegistry::TypeId<Drawable>())
        {
            out = static_cast<Drawable*>(this);
            return true;
        }
        return Object::Cast(typeId, out);
    }
    int drawableData = 1;
};

class Named : public virtual Object
{
public:
    std::string name = "named";
};

class Sprite : public Drawable, public Named
{
public:
    // Named has no Cast of its own, so Sprite answers for it. Every other id falls through to
    // Drawable and then to Object.
    bool Cast(int typeId, void*& out) override
    {
        if (typeId == TypeRegistry::TypeId<Sprite>())
        {
            out = this;
            return true;
        }
        if (typeId == TypeRegistry::TypeId<Named>())
        {
            // The cast moves the pointer to the Named part, which sits at a different address from
            // the Sprite.
            out = static_cast<Named*>(this);
            return true;
        }
        return Drawable::Cast(typeId, out);
    }
};

TEST(ObjectTest, CastYieldsTheRequestedPartOrLeavesOutAlone)
{
    Sprite sprite;
    Object* object = &sprite;
    // Cast writes out only on success, so later checks preset a pointer and confirm it is
    // unchanged after a failed cast.
    void* out = nullptr;

    ASSERT_TRUE(object->Cast(TypeRegistry::TypeId<Named>(), out));
    EXPECT_EQ(static_cast<Named*>(out), static_cast<Named*>(&sprite));
    EXPECT_EQ(static_cast<Named*>(out)->name, "named");

    ASSERT_TRUE(object->Cast(TypeRegistry::TypeId<Drawable>(), out));
    EXPECT_EQ(static_cast<Drawable*>(out), static_cast<Drawable*>(&sprite));

    ASSERT_TRUE(object->Cast(TypeRegistry::TypeId<Sprite>(), out));
    EXPECT_EQ(static_cast<Sprite*>(out), &sprite);

    ASSERT_TRUE(object->Cast(TypeRegistry::TypeId<Object>(), out));
    EXPECT_EQ(static_cast<Object*>(out), object);

    struct Unrelated
    {
    };
    void* untouched = &sprite;
    EXPECT_FALSE(object->Cast(TypeRegistry::TypeId<Unrelated>(), untouched));
    EXPECT_EQ(untouched, &sprite);

    Object plain;
    // A plain Object knows only its own id, so asking it for Drawable fails.
    EXPECT_FALSE(plain.Cast(TypeRegistry::TypeId<Drawable>(), untouched));
    EXPECT_EQ(untouched, &sprite);
}

TEST(ObjectTest, ObserverIsToldOnceWithTheObjectPartAndALaterObserverReplacesIt)
{
    Watcher first;
    Watcher second;
    auto* sprite = new Sprite;
    const auto part = reinterpret_cast<std::uintptr_t>(static_cast<Object*>(sprite));
    // Without separate addresses the final check could not tell the Object part from the Sprite.
    ASSERT_NE(part, reinterpret_cast<std::uintptr_t>(sprite)) << "the Object part should sit apart";
    sprite->SetObserver(&first);
    // A second SetObserver replaces the first, so only the second watcher is told.
    sprite->SetObserver(&second);
    delete sprite;
    EXPECT_TRUE(first.destroyed.empty());
    ASSERT_EQ(second.destroyed.size(), 1u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.destroyed[0]), part);
}

class Ticker : public virtual Object
{
public:
    void Tick() { ++ticks; }
    int ticks = 0;
};

class Panel : public Named, public Ticker
{
};

TEST(CallbackTest, MethodCallbackReachesTheMethodThroughAVirtualBase)
{
    Panel panel;
    // The Panel reaches Tick as a Ticker, whose Object part is virtual.
    std::unique_ptr<Callback> callback = MethodCallback<Ticker>::Create(&panel, &Ticker::Tick);
    callback->Invoke();
    callback->Invoke();
    EXPECT_EQ(panel.ticks, 2);

    // A null target or a null method makes Invoke do nothing, so the count stays at 2.
    MethodCallback<Ticker> noTarget(nullptr, &Ticker::Tick);
    noTarget.Invoke();
    MethodCallback<Ticker> noMethod(&panel, nullptr);
    noMethod.Invoke();
    EXPECT_EQ(panel.ticks, 2);
}

TEST(CallbackTest, FunctionCallbackPassesBothWordsAndNeedsFunctionAndObject)
{
    struct Seen
    {
        std::intptr_t first = 0;
        std::intptr_t second = 0;
        int calls = 0;
    };
    const FunctionCallback::Function record = [](void* object, std::intptr_t a, std::intptr_t b)
    {
        auto* seen = static_cast<Seen*>(object);
        seen->first = a;
        seen->second = b;
        ++seen->calls;
    };
    Seen seen;
    // Invoke calls the function with the object and both stored words, 7 and -3.
    std::unique_ptr<Callback> callback = std::make_unique<FunctionCallback>(record, &seen, 7, -3);
    callback->Invoke();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.first, 7);
    EXPECT_EQ(seen.second, -3);

    FunctionCallback(record, nullptr, 1, 2).Invoke();
    // A null function or a null object means no call, so calls stays at 1.
    FunctionCallback(nullptr, &seen, 1, 2).Invoke();
    EXPECT_EQ(seen.calls, 1);
}

}  // namespace
