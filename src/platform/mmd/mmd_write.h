// Writing PMX models and VMD motions to bytes, for the asset generator and for test fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/mmd/pmx.h"
#include "platform/mmd/vmd.h"

// Writes `model` as PMX 2.0 (or 2.1 when model.version is 2.1, with no soft bodies) using its encoding (0 UTF-16LE,
// 1 UTF-8), add_uv_count and index sizes. Answers false with a message if a size field is not 1, 2 or 4, add_uv_count
// is above 4, or an index does not fit its size (vertex indices are unsigned at 1 and 2 bytes, the others signed).
// Bytes are written as given: a model that references missing entries is written as it is (tests rely on that).
bool pmx_write(const PmxModel& model, std::vector<uint8_t>& out, std::string& error);

// Writes `motion` as "Vocaloid Motion Data 0002": model name (20 bytes), bone keys track by track in their stored
// order, morph keys likewise, then empty camera, light, shadow and IK-switch sections. Names are written as their
// bytes cut at 15 (20 for the model) and padded with NUL.
void vmd_write(const VmdMotion& motion, std::vector<uint8_t>& out);

// Writes bytes to a file; false with a message on failure.
bool mmd_write_file(const char* path, const std::vector<uint8_t>& bytes, std::string& error);
