// The default boxers refined to community-model size for the drawing benchmarks (refined_boxers.cpp).
#pragma once
#include <cstddef>
#include <string>

namespace refined {

// Writes both refined boxers (about 28,800 vertices and 57,500 triangles each, every material textured), their
// texture and the boxers' sixteen motions each into `folder`, which must exist, under the game's file names.
// Answers the vertex and triangle counts of a boxer when asked.
bool write_boxers(const std::string& folder, size_t* vertices = nullptr, size_t* triangles = nullptr);

}  // namespace refined
