// Insert, find and erase of 100,000 string keys: OrderedMap beside std::map holding the same keys under
// the same byte-wise order.
#include "foundation/OrderedMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

using Key = String;

// std::map gets the order the engine's case-sensitive String maps use.
struct KeyLess
{
    // Turns the three-way Compare into the strict less-than std::map needs: a sorts first when the
    // result is negative.
    bool operator()(const Key& a, const Key& b) const { return KeyOrder<String>::Compare(a, b) < 0; }
};

using EngineMap = OrderedMap<Key, int>;
using StdMap = std::map<Key, int, KeyLess>;

constexpr int kKeyCount = 100000;

// Distinct names of 8 to 24 characters that share prefixes, as asset paths and node names do.
const std::vector<Key>& Keys()
{
    // Built once. The fixed seed gives the same keys on every run, and the trailing _i makes every
    // key distinct even when the random part repeats. The final shuffle with the same generator
    // sets the insertion order.
    static const std::vector<Key> keys = []
    {
        std::mt19937 random(1234);
        std::vector<Key> result;
        result.reserve(kKeyCount);
        for (int i = 0; i < kKeyCount; ++i)
        {
            const std::string text =
                "media/node_" + std::to_string(random() % 1000000) + "_" + std::to_string(i);
            result.emplace_back(text.c_str());
        }
        std::shuffle(result.begin(), result.end(), random);
        return result;
    }();
    return keys;
}

// Erase order differs from insertion order so that erases hit every part of the tree.
const std::vector<Key>& EraseOrder()
{
    static const std::vector<Key> keys = []
    {
        std::vector<Key> result = Keys();
        // A second shuffle of the same keys under its own seed.
        std::shuffle(result.begin(), result.end(), std::mt19937(99));
        return result;
    }();
    return keys;
}

// Values 0 to 99,999, in Keys() order.
void InsertAll(EngineMap& map)
{
    int value = 0;
    for (const Key& key : Keys())
        map.Insert(key, value++);
}

// The keys are distinct, so insert_or_assign only ever inserts.
void InsertAll(StdMap& map)
{
    int value = 0;
    for (const Key& key : Keys())
        map.insert_or_assign(key, value++);
}

bool Contains(const EngineMap& map, const Key& key)
{
    return map.Find(key) != nullptr;
}
bool Contains(const StdMap& map, const Key& key)
{
    return map.find(key) != map.end();
}
int EraseKey(EngineMap& map, const Key& key)
{
    return map.Erase(key);
}
// The key is looked up once and erased through the iterator. BM_Erase erases each key once from a
// full map, so find always finds it.
int EraseKey(StdMap& map, const Key& key)
{
    const auto it = map.find(key);
    const int value = it->second;
    map.erase(it);
    return value;
}

template <typename Map>
void BM_Insert(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Building the map is timed, while deletion runs with timing paused, so only the inserts
        // and their node allocation count.
        auto* map = new Map;
        InsertAll(*map);
        benchmark::DoNotOptimize(map);
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}

template <typename Map>
void BM_Find(benchmark::State& state)
{
    // Filled once before timing; each pass then looks up every key in an order unlike the
    // insertion order.
    Map map;
    InsertAll(map);
    for (auto _ : state)
    {
        int found = 0;
        for (const Key& key : EraseOrder())
            found += Contains(map, key);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}

template <typename Map>
void BM_Erase(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Filling runs untimed; each pass then erases all 100,000 keys, which leaves the map empty
        // before it is deleted.
        state.PauseTiming();
        auto* map = new Map;
        InsertAll(*map);
        state.ResumeTiming();
        int sum = 0;
        for (const Key& key : EraseOrder())
            sum += EraseKey(*map, key);
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}

// Explicit names make each operation's two containers line up side by side in the output.
BENCHMARK(BM_Insert<EngineMap>)->Name("Insert/OrderedMap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert<StdMap>)->Name("Insert/std::map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find<EngineMap>)->Name("Find/OrderedMap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find<StdMap>)->Name("Find/std::map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Erase<EngineMap>)->Name("Erase/OrderedMap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Erase<StdMap>)->Name("Erase/std::map")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
