// The model inspector's listing: header, mesh, textures (found or not), materials, bones, IK chains, morphs, rigid
// bodies, and the motions beside the model with their lengths and how many of their tracks the model has.
#include <cstdio>
#include <set>

#include "inspect.h"
#include "platform/mmd/pose.h"
#include "platform/mmd/model_files.h"

namespace {

// Lists a PMX model on standard output, section by section, and then the motions found beside it.
// Everything up to the rigid bodies comes straight from the parsed file; the rig is built only at
// the end, because matching motion tracks to the model needs it. A model that cannot be posed is
// therefore still listed in full before the exit code 1. The name tables are indexed by numbers
// from the model, so each lookup is bounded first, and their order must follow those numbers.
const char* WEIGHT_NAMES[] = {"BDEF1", "BDEF2", "BDEF4", "SDEF", "QDEF"};
// Eleven names for types 0 to 10; the bound where the morphs are printed has to change along with
// this list.
const char* MORPH_TYPES[] = {"group", "vertex", "bone", "uv", "uv1", "uv2", "uv3", "uv4", "material", "flip", "impulse"};
const char* SHAPES[] = {"sphere", "box", "capsule"};
const char* MODES[] = {"follows bone", "physics", "physics+bone"};

// Sums all the lists instead of choosing one by type, which is right as long as a morph fills only
// the list that belongs to its type.
size_t offset_count(const PmxMorph& m) {
  return m.group.size() + m.vertex.size() + m.bone.size() + m.uv.size() + m.material.size() + m.impulse.size();
}

// Each name brings its own leading space, so the result can follow the bone's position directly,
// and a bone with none of these flags adds nothing.
std::string bone_flags(const PmxBone& b) {
  std::string s;
  if (b.flags & PmxIk) s += " IK";
  if (b.flags & PmxAppendRotation) s += " append-rotation";
  if (b.flags & PmxAppendTranslation) s += " append-translation";
  if (b.flags & PmxLocalAppend) s += " local-append";
  if (b.flags & PmxFixedAxis) s += " fixed-axis";
  if (b.flags & PmxAfterPhysics) s += " after-physics";
  if (b.flags & PmxExternalParent) s += " external-parent";
  return s;
}

// The number printed for a motion is its place in the found list, the same one --motion takes. An
// unreadable file keeps its number, so those after it do not shift.
void print_motions(const InspectOptions& o, const MmdRig& rig) {
  const std::vector<std::string> paths = mmd_find_motions(o.model);
  std::printf("motions beside the model: %zu\n", paths.size());
  for (size_t n = 0; n < paths.size(); ++n) {
    VmdMotion motion;
    std::string error;
    if (!vmd_read_file(paths[n].c_str(), motion, error)) {
      std::printf("  %03zu %s: unreadable (%s)\n", n, paths[n].c_str(), error.c_str());
      continue;
    }
    MmdBinding binding;
    mmd_bind(rig, motion, binding);
    // Binding counts the tracks that found no bone or morph, so the matches are the rest: 120
    // tracks with 5 unmatched print as 115/120.
    const size_t bone_tracks = motion.bones.size(), morph_tracks = motion.morphs.size();
    std::printf("  %03zu %s: length %u frames, bone tracks %zu/%zu match, morph tracks %zu/%zu match%s\n", n,
                paths[n].c_str(), motion.last_frame, bone_tracks - size_t(binding.unmatched_bone_tracks), bone_tracks,
                morph_tracks - size_t(binding.unmatched_morph_tracks), morph_tracks,
                binding.ambiguous_tracks ? " (some cut names are ambiguous)" : "");
  }
}

}  // namespace

int inspect_print(const InspectOptions& o) {
  PmxModel m;
  std::string error;
  if (!pmx_read_file(o.model.c_str(), m, error)) {
    std::fprintf(stderr, "kdz-inspect: %s: %s\n", o.model.c_str(), error.c_str());
    return 1;
  }
  std::printf("model %s\n", o.model.c_str());
  std::printf("  PMX %.1f, %s, %d additional UVs, name \"%s\" / \"%s\"\n", double(m.version),
              m.encoding ? "UTF-8" : "UTF-16LE", int(m.add_uv_count), m.name.c_str(), m.name_en.c_str());
  size_t by_type[5] = {0, 0, 0, 0, 0};
  // A weight type outside the table is counted under slot 0, which keeps the index in range and
  // the five counts adding up to the number of vertices.
  for (const PmxVertex& v : m.vertices) by_type[v.weight_type < 5 ? v.weight_type : 0]++;
  std::printf("vertices: %zu (", m.vertices.size());
  for (int t = 0; t < 5; ++t) std::printf("%s%s %zu", t ? ", " : "", WEIGHT_NAMES[t], by_type[t]);
  // Three indices make one face, so 36 indices print as 12 faces.
  std::printf(")\nfaces: %zu\n", m.indices.size() / 3);

  const std::string folder = mmd_folder_of(o.model);
  std::printf("textures: %zu\n", m.textures.size());
  for (size_t i = 0; i < m.textures.size(); ++i) {
    const std::string found = mmd_find_file_nocase(folder, m.textures[i]);
    // The joined string is a temporary that lives until printf returns, so its c_str() is good for
    // this call but must not be kept.
    std::printf("  [%zu] %s: %s\n", i, m.textures[i].c_str(), found.empty() ? "MISSING" : ("found " + found).c_str());
  }
  std::printf("materials: %zu\n", m.materials.size());
  for (size_t i = 0; i < m.materials.size(); ++i) {
    const PmxMaterial& mt = m.materials[i];
    std::printf("  [%zu] \"%s\": %d faces, diffuse (%.2f %.2f %.2f %.2f), texture %d, sphere %d mode %d%s%s\n", i,
                mt.name.c_str(), mt.index_count / 3, double(mt.diffuse.r), double(mt.diffuse.g), double(mt.diffuse.b),
                double(mt.diffuse.a), mt.texture, mt.sphere_texture, int(mt.sphere_mode),
                (mt.flags & PmxDoubleSided) ? ", double-sided" : "",
                (mt.flags & PmxDrawEdge) ? (", edge " + std::to_string(mt.edge_size)).c_str() : "");
  }
  std::printf("bones: %zu\n", m.bones.size());
  // Counted while the bones are listed, because the heading of the IK section needs the number
  // before its own loop runs.
  size_t iks = 0;
  for (size_t i = 0; i < m.bones.size(); ++i) {
    const PmxBone& b = m.bones[i];
    if (b.flags & PmxIk) ++iks;
    std::printf("  [%zu] \"%s\" parent %d layer %d at (%.3f %.3f %.3f)%s", i, b.name.c_str(), b.parent, b.layer,
                double(b.position.x), double(b.position.y), double(b.position.z), bone_flags(b).c_str());
    // One source bone and ratio serve both kinds of append, so either flag is enough to print
    // them: " from 12 x 0.500".
    if (b.flags & (PmxAppendRotation | PmxAppendTranslation))
      std::printf(" from %d x %.3f", b.append_parent, double(b.append_ratio));
    std::printf("\n");
  }
  std::printf("IK chains: %zu\n", iks);
  for (size_t i = 0; i < m.bones.size(); ++i) {
    const PmxBone& b = m.bones[i];
    // Skips the bones without IK, using the same flag that was counted above, so the heading and
    // the rows agree.
    if (!(b.flags & PmxIk)) continue;
    std::printf("  \"%s\" -> target %d, %d loops, limit %.4f rad, links:", b.name.c_str(), b.ik_target, b.ik_loops,
                double(b.ik_limit_angle));
    for (const PmxIkLink& l : b.ik_links) {
      // A link without limits prints as its bone number alone; a limited one adds lower and upper
      // bounds for x, y and z.
      std::printf(" %d", l.bone);
      if (l.has_limit)
        std::printf("[%.2f..%.2f, %.2f..%.2f, %.2f..%.2f]", double(l.lower.x), double(l.upper.x), double(l.lower.y),
                    double(l.upper.y), double(l.lower.z), double(l.upper.z));
    }
    std::printf("\n");
  }
  std::printf("morphs: %zu\n", m.morphs.size());
  for (size_t i = 0; i < m.morphs.size(); ++i) {
    const PmxMorph& mp = m.morphs[i];
    // 10 is the last index of the type names; a higher type prints "?" and its offsets are still
    // counted.
    std::printf("  [%zu] \"%s\" %s, %zu offsets\n", i, mp.name.c_str(), mp.type <= 10 ? MORPH_TYPES[mp.type] : "?",
                offset_count(mp));
  }
  std::printf("rigid bodies: %zu (joints %zu)\n", m.rigid_bodies.size(), m.joints.size());
  for (size_t i = 0; i < m.rigid_bodies.size(); ++i) {
    const PmxRigidBody& r = m.rigid_bodies[i];
    std::printf("  [%zu] \"%s\" bone %d, %s, %s\n", i, r.name.c_str(), r.bone, r.shape <= 2 ? SHAPES[r.shape] : "?",
                r.mode <= 2 ? MODES[r.mode] : "?");
  }
  MmdRig rig;
  // The listing is already out by now, so the reason goes to standard output with it, and only the
  // motions are left out.
  if (!mmd_rig_build(m, rig, error)) {
    std::printf("the model cannot be posed: %s\n", error.c_str());
    return 1;
  }
  print_motions(o, rig);
  return 0;
}
