#pragma once
// Triangle reordering for the post-transform vertex cache, on plain index lists.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnholm::d3dx9
{

// Orders the faces of a triangle list so that vertices are reused while still in a small
// post-transform cache: a greedy walk that always emits the face whose vertices score best
// (recently used, and with few faces left to use them). Returns the face remap: new face i is
// old face result[i]. Every face appears exactly once; indices at or past vertexCount are
// treated as vertices of their own.
std::vector<uint32_t> OptimizeFaceOrder(const uint32_t* indices, size_t faceCount, uint32_t vertexCount);

// Renumbers vertices in order of first use by the faces: result[old vertex] = new vertex;
// vertices no face uses keep their relative order after the used ones.
std::vector<uint32_t> VertexOrderOfFirstUse(const uint32_t* indices, size_t faceCount, uint32_t vertexCount);

// Vertex transforms per triangle (the average cache miss ratio) when drawing the list through a
// first-in first-out post-transform cache of cacheSize entries. 3.0 is the worst, about 0.5 the
// best a regular grid can reach.
double AverageCacheMissRatio(const uint32_t* indices, size_t faceCount, uint32_t cacheSize = 16);

}  // namespace varnholm::d3dx9
