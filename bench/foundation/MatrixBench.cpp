// Matrix products through the kind table beside the full 4x4 product, for the
// operand kinds a scene graph multiplies per node and frame.

#include <benchmark/benchmark.h>

#include "foundation/Matrix.h"

namespace
{

Matrix Make(int kind)
{
    Matrix m;
    switch (kind)
    {
        case Matrix::KindIdentity:
            return Matrix::Identity;
        case Matrix::KindTranslation:
            D3DXMatrixTranslation(&m, 1, 2, 3);
            break;
        case Matrix::KindScale:
            D3DXMatrixScaling(&m, 2, 3, 4);
            break;
        default:
            D3DXMatrixRotationY(&m, 0.3f);
            m._41 = 5;
            break;
    }
    m.kind = kind;
    m.valid = 1;
    return m;
}

void TableProduct(benchmark::State& state)
{
    Matrix a = Make(static_cast<int>(state.range(0)));
    const Matrix b = Make(static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        Matrix r = Matrix::Multiply(a, b);
        benchmark::DoNotOptimize(r);
    }
}

void FullProduct(benchmark::State& state)
{
    D3DXMATRIX a = Make(static_cast<int>(state.range(0)));
    const D3DXMATRIX b = Make(static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        D3DXMATRIX r;
        D3DXMatrixMultiply(&r, &a, &b);
        benchmark::DoNotOptimize(r);
    }
}

// (local kind, parent kind): identity, translation, scale and general.
void KindPairs(benchmark::internal::Benchmark* b)
{
    b->Args({7, 7})->Args({6, 7})->Args({6, 6})->Args({5, 6})->Args({6, 0})->Args({0, 0});
}

BENCHMARK(TableProduct)->Apply(KindPairs);
BENCHMARK(FullProduct)->Apply(KindPairs);

}  // namespace

BENCHMARK_MAIN();
