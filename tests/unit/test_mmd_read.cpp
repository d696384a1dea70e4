// PMX and VMD reading: every section and weight type through the writer, encodings, index sizes and signedness,
// and malformed files refused with a message.
#include <gtest/gtest.h>

#include <cstring>

#include "mmd_fixture.h"

using namespace mmdfix;

namespace {

// The tests build a model or motion in memory, turn it into bytes with the writer, and read those
// bytes back with pmx_read or vmd_read. Accepted input is compared field by field; refused input
// must give both false and a non-empty error. Bad files come about in two ways: the bytes of a
// good file are patched or cut at known offsets, or a model is spoiled before it is written. Many
// expected numbers, such as 4 bones, 7 morphs or 5 bone keys, rest on the contents of full_model
// and small_motion, so changing either means revisiting these tests.
struct Layout {
  // The suite's values are positional: Layout{1, 1, 1, 2, 4, 1, 2, 4} is encoding 1 with one
  // additional UV, then index sizes of 1 byte for vertices, 2 for textures, 4 for materials, 1 for
  // bones, 2 for morphs and 4 for rigid bodies.
  uint8_t encoding, add_uv, vertex, texture, material, bone, morph, rigid;
};

class PmxRoundTrip : public ::testing::TestWithParam<Layout> {};

TEST_P(PmxRoundTrip, EverySectionReadsBackAsWritten) {
  Layout l = GetParam();
  PmxModel m = full_model(l.encoding, l.add_uv);
  m.vertex_index_size = l.vertex;
  m.texture_index_size = l.texture;
  m.material_index_size = l.material;
  m.bone_index_size = l.bone;
  m.morph_index_size = l.morph;
  m.rigid_index_size = l.rigid;
  std::vector<uint8_t> bytes = write(m);
  ASSERT_FALSE(bytes.empty());
  PmxModel r;
  std::string error;
  ASSERT_TRUE(pmx_read(bytes.data(), bytes.size(), r, error)) << error;
  EXPECT_EQ(r.encoding, l.encoding);
  EXPECT_EQ(r.add_uv_count, l.add_uv);
  EXPECT_EQ(r.bone_index_size, l.bone);
  // The same literals are expected for both encodings, so UTF-16 text (0) has to come out as the
  // same bytes as UTF-8 text (1).
  EXPECT_EQ(r.name, "テストモデル");
  EXPECT_EQ(r.comment, "コメント\nline two");
  EXPECT_EQ(r.name_en, "Test model");

  ASSERT_EQ(r.vertices.size(), 5u);
  // Vertex t carries weight type t, so the loop index is also the expected type.
  for (int t = 0; t < 5; ++t) {
    const PmxVertex& v = r.vertices[size_t(t)];
    EXPECT_EQ(v.weight_type, t) << t;
    // Exact comparison is right here: the floats are stored as they are, and no arithmetic touches
    // them on the way.
    EXPECT_EQ(v.position, m.vertices[size_t(t)].position);
    EXPECT_EQ(v.uv, m.vertices[size_t(t)].uv);
    EXPECT_FLOAT_EQ(v.edge_scale, 0.5f);
    for (int k = 0; k < l.add_uv; ++k) EXPECT_EQ(v.add_uv[k], glm::vec4(float(k), 1, 2, 3));
  }
  EXPECT_EQ(r.vertices[0].bone[0], 0);
  EXPECT_FLOAT_EQ(r.vertices[1].weight[1], 0.75f);  // BDEF2: the second weight is 1 - the first
  EXPECT_EQ(r.vertices[2].bone[2], 2);
  EXPECT_EQ(r.vertices[2].bone[3], -1);             // -1 survives a 1- or 2-byte signed index
  EXPECT_FLOAT_EQ(r.vertices[2].weight[2], 0.25f);
  EXPECT_EQ(r.vertices[3].sdef_r1, glm::vec3(0, 11, 0));
  EXPECT_EQ(r.vertices[4].bone[3], -1);

  EXPECT_EQ(r.indices, m.indices);
  ASSERT_EQ(r.textures.size(), 2u);
  // The backslash stays: the reader hands texture paths over as stored and does not turn
  // separators round.
  EXPECT_EQ(r.textures[0], "tex\\body.png");
  ASSERT_EQ(r.materials.size(), 2u);
  EXPECT_EQ(r.materials[0].name, "体");
  EXPECT_EQ(r.materials[0].flags, PmxDoubleSided | PmxDrawEdge);
  EXPECT_EQ(r.materials[0].toon, 3);
  EXPECT_EQ(r.materials[0].sphere_texture, 1);
  EXPECT_EQ(r.materials[1].toon, -1);
  EXPECT_EQ(r.materials[1].texture, -1);
  EXPECT_FLOAT_EQ(r.materials[0].edge_size, 1.5f);
  EXPECT_EQ(r.materials[0].memo, "memo");

  ASSERT_EQ(r.bones.size(), 4u);
  // This one bone has IK, append, fixed axis and external parent data together. These blocks are
  // optional and follow one another, so one that is skipped or read at the wrong length shifts
  // every value after it.
  const PmxBone& ik = r.bones[3];
  EXPECT_EQ(ik.name, "左足ＩＫ");
  EXPECT_EQ(ik.flags, m.bones[3].flags);
  EXPECT_EQ(ik.tail_bone, 2);
  EXPECT_EQ(ik.append_parent, 1);
  EXPECT_FLOAT_EQ(ik.append_ratio, -1.0f);
  EXPECT_EQ(ik.fixed_axis, glm::vec3(0, 1, 0));
  EXPECT_EQ(ik.external_key, 7);
  EXPECT_EQ(ik.ik_target, 2);
  EXPECT_EQ(ik.ik_loops, 40);
  ASSERT_EQ(ik.ik_links.size(), 2u);
  EXPECT_EQ(ik.ik_links[0].has_limit, 1);
  EXPECT_FLOAT_EQ(ik.ik_links[0].lower.x, -3.0f);
  EXPECT_EQ(ik.ik_links[1].has_limit, 0);
  EXPECT_EQ(r.bones[0].parent, -1);
  // Bone 1 gives its tail as an offset while bone 3 names a tail bone, so both forms of the field
  // are read.
  EXPECT_EQ(r.bones[1].tail_offset, glm::vec3(0, 4, 0));

  ASSERT_EQ(r.morphs.size(), 7u);
  EXPECT_EQ(r.morphs[0].vertex[1].vertex, 4);
  EXPECT_EQ(r.morphs[1].bone[0].bone, 2);
  // A quaternion holds the sine of half the angle: sin(0.25) in y is a turn of 0.5 radians about
  // the y axis.
  EXPECT_NEAR(r.morphs[1].bone[0].rotation.y, std::sin(0.25f), 1e-6f);
  EXPECT_EQ(r.morphs[2].uv[0].offset, glm::vec4(0.5f, 0.25f, 0, 0));
  EXPECT_EQ(r.morphs[3].type, PmxMorphAddUv1);
  // Here -1 is a valid value and must be accepted, unlike the -1 of a bone morph, which
  // OutOfRangeIndicesAreRefused expects to fail.
  EXPECT_EQ(r.morphs[4].material[0].material, -1);
  EXPECT_EQ(r.morphs[5].group[1].morph, 1);
  EXPECT_EQ(r.morphs[6].impulse[0].torque, glm::vec3(4, 5, 6));
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].items[1].index, 2);
  ASSERT_EQ(r.rigid_bodies.size(), 2u);
  // The top bit is set, so the mask must be kept unsigned: as a signed 16-bit value it would be
  // -16 and differ from 0xFFF0.
  EXPECT_EQ(r.rigid_bodies[0].no_collide_mask, 0xFFF0);
  EXPECT_EQ(r.rigid_bodies[1].bone, -1);
  ASSERT_EQ(r.joints.size(), 1u);
  EXPECT_EQ(r.joints[0].rigid_b, 1);
  EXPECT_EQ(r.joints[0].spring_move, glm::vec3(10, 0, 0));
}

// Three layouts use one index size throughout; the last mixes them, which shows up a section read
// with another section's size.
INSTANTIATE_TEST_SUITE_P(EncodingsAndSizes, PmxRoundTrip,
                         ::testing::Values(Layout{0, 0, 1, 1, 1, 1, 1, 1}, Layout{1, 4, 2, 2, 2, 2, 2, 2},
                                           Layout{0, 2, 4, 4, 4, 4, 4, 4}, Layout{1, 1, 1, 2, 4, 1, 2, 4}));

TEST(PmxRead, Pmx21WithSoftBodySectionReads) {
  PmxModel m = full_model();
  m.version = 2.1f;
  std::vector<uint8_t> bytes = write(m);
  PmxModel r;
  std::string error;
  ASSERT_TRUE(pmx_read(bytes.data(), bytes.size(), r, error)) << error;
  EXPECT_FLOAT_EQ(r.version, 2.1f);
}

// Vertex indices are unsigned at 1 and 2 bytes: the highest vertex must stay a vertex, not become "none".
TEST(PmxRead, VertexIndicesAreUnsignedAtOneAndTwoBytes) {
  for (uint8_t size : {uint8_t(1), uint8_t(2)}) {
    PmxModel m;
    m.vertex_index_size = size;
    m.bones.push_back(bone("root", {0, 0, 0}, -1));
    // The highest index then has all its bits set: 255 is 0xFF and 65535 is 0xFFFF, both of which
    // a signed read would turn into -1.
    uint32_t count = size == 1 ? 256u : 65536u;
    m.vertices.resize(count, vertex({0, 0, 0}, 0));
    m.indices = {count - 1, 0, count - 2};
    PmxMorph morph;
    morph.name = "last";
    morph.type = PmxMorphVertex;
    // Morph offsets store vertex indices at the same size as faces do but are read in another
    // section, so they need their own check.
    morph.vertex = {{int32_t(count - 1), {1, 2, 3}}};
    m.morphs = {morph};
    std::vector<uint8_t> bytes = write(m);
    PmxModel r;
    std::string error;
    ASSERT_TRUE(pmx_read(bytes.data(), bytes.size(), r, error)) << int(size) << ": " << error;
    EXPECT_EQ(r.indices[0], count - 1);
    EXPECT_EQ(r.morphs[0].vertex[0].vertex, int32_t(count - 1));
  }
}

TEST(PmxRead, OtherIndicesAreSignedWithMinusOneForNone) {
  for (uint8_t size : {uint8_t(1), uint8_t(2)}) {
    PmxModel m;
    // At these sizes -1 is stored as 0xFF or 0xFFFF and must be sign-extended; an unsigned read
    // would give 255 or 65535.
    m.bone_index_size = m.texture_index_size = size;
    m.bones.push_back(bone("root", {0, 0, 0}, -1));
    PmxMaterial mat;
    m.materials = {mat};  // texture, sphere and toon are -1
    std::vector<uint8_t> bytes = write(m);
    PmxModel r;
    std::string error;
    ASSERT_TRUE(pmx_read(bytes.data(), bytes.size(), r, error)) << error;
    EXPECT_EQ(r.bones[0].parent, -1);
    EXPECT_EQ(r.materials[0].texture, -1);
    EXPECT_EQ(r.materials[0].toon, -1);
  }
}

TEST(PmxRead, EveryTruncationIsRefused) {
  std::vector<uint8_t> bytes = write(full_model(0, 1));
  ASSERT_FALSE(bytes.empty());
  // Each proper prefix is tried, starting with the empty one, where data() may be null and only
  // the size tells the reader to stop. A PMX file has no optional tail, unlike the VMD files
  // below, so no cut is acceptable.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    PmxModel r;
    std::string error;
    EXPECT_FALSE(pmx_read(part.data(), part.size(), r, error)) << "cut at " << cut;
    EXPECT_FALSE(error.empty());
  }
}

// Offsets of fields in a small model's bytes, found from the layout the writer uses.
size_t header_end(const std::vector<uint8_t>& b) {
  // The texts start after 4 bytes of magic, 4 of version, 1 for the number of globals and 8
  // globals: 4 + 4 + 1 + 8 = 17.
  size_t pos = 17;
  // Four texts follow, each a 4-byte length in bytes and then its content. The lengths are used
  // unchecked, so this may only be given bytes of a well-formed model. The position returned is
  // that of the vertex count.
  for (int t = 0; t < 4; ++t) {
    int32_t n;
    std::memcpy(&n, b.data() + pos, 4);
    pos += 4 + size_t(n);
  }
  return pos;
}


TEST(PmxRead, BadHeadersAndCountsAreRefused) {
  PmxModel m;
  m.bones.push_back(bone("root", {0, 0, 0}, -1));
  m.vertices = {vertex({0, 0, 0}, 0), vertex({1, 0, 0}, 0), vertex({0, 1, 0}, 0)};
  m.indices = {0, 1, 2};
  const std::vector<uint8_t> good = write(m);
  {
    // The unpatched bytes must read first; otherwise each refusal below could come from the base
    // model and not from its patch.
    PmxModel r;
    std::string error;
    ASSERT_TRUE(pmx_read(good.data(), good.size(), r, error)) << error;
  }
  const size_t vcount = header_end(good);
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  auto f32 = [](float f) { std::vector<uint8_t> v(4); std::memcpy(v.data(), &f, 4); return v; };
  auto i32 = [](int32_t i) { std::vector<uint8_t> v(4); std::memcpy(v.data(), &i, 4); return v; };
  // Offsets 9 and 10 hold the encoding and the additional UV count, 11 to 16 the index sizes, and
  // 17 the length of the first text. Counts and lengths are tried both negative and far larger
  // than the file could hold.
  const Case cases[] = {
      {"old magic", 0, {'P', 'm', 'x', ' '}},
      {"wrong magic", 0, {'P', 'M', 'D', ' '}},
      {"version 1.0", 4, f32(1.0f)},
      {"version 3.0", 4, f32(3.0f)},
      {"too few globals", 8, {7}},
      {"encoding 2", 9, {2}},
      {"additional UVs 5", 10, {5}},
      {"additional UVs 255", 10, {255}},
      {"index size 3", 11, {3}},
      {"index size 0", 14, {0}},
      {"huge vertex count", vcount, i32(0x7FFFFFFF)},
      {"negative vertex count", vcount, i32(-1)},
      {"negative name length", 17, i32(-5)},
      {"huge name length", 17, i32(0x7FFFFFF0)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    // The patch overwrites bytes in place, so the file keeps its length and the changed value
    // alone is at fault.
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + long(c.at));
    PmxModel r;
    std::string error;
    EXPECT_FALSE(pmx_read(b.data(), b.size(), r, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(PmxRead, OutOfRangeIndicesAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(PmxModel&);
  };
  // Most bad indices are the first one past the end: bone 4 of 4, vertex 5 of 5, morph 7 of 7. The
  // vertex bone case also changes the weight type to BDEF2, because a vertex with one bone would
  // not store bone[1] at all.
  const Case cases[] = {
      {"face index", [](PmxModel& m) { m.indices[1] = 99; }},
      {"face count not a multiple of 3", [](PmxModel& m) { m.indices.push_back(0); }},
      {"vertex bone", [](PmxModel& m) { m.vertices[0].bone[1] = 40; m.vertices[0].weight_type = PmxBdef2; }},
      {"bone parent", [](PmxModel& m) { m.bones[1].parent = 9; }},
      {"IK link", [](PmxModel& m) { m.bones[3].ik_links[0].bone = 4; }},
      {"append parent", [](PmxModel& m) { m.bones[3].append_parent = -2; }},
      {"material texture", [](PmxModel& m) { m.materials[0].texture = 2; }},
      {"shared toon", [](PmxModel& m) { m.materials[0].toon = 10; }},
      {"material index count", [](PmxModel& m) { m.materials[1].index_count = 6; }},
      {"morph vertex", [](PmxModel& m) { m.morphs[0].vertex[0].vertex = 5; }},
      {"morph bone", [](PmxModel& m) { m.morphs[1].bone[0].bone = -1; }},
      {"group member", [](PmxModel& m) { m.morphs[5].group[0].morph = 7; }},
      {"material morph", [](PmxModel& m) { m.morphs[4].material[0].material = 2; }},
      {"impulse rigid body", [](PmxModel& m) { m.morphs[6].impulse[0].rigid_body = 2; }},
      {"rigid body bone", [](PmxModel& m) { m.rigid_bodies[0].bone = 4; }},
      {"joint body", [](PmxModel& m) { m.joints[0].rigid_a = 5; }},
      {"display frame item", [](PmxModel& m) { m.frames[0].items[0].index = 7; }},
      {"weight type", [](PmxModel& m) { m.vertices[0].weight_type = 5; }},
      {"morph type", [](PmxModel& m) { m.morphs[0].type = 11; }},
  };
  for (const Case& c : cases) {
    // A fresh model for each case keeps one case's damage out of the next.
    PmxModel m = full_model(1, 0);
    c.spoil(m);
    std::vector<uint8_t> b = write(m);
    // The writer has to let the bad value through. An empty buffer would be refused too, and the
    // case would pass without testing the check it names.
    ASSERT_FALSE(b.empty()) << c.what;
    PmxModel r;
    std::string error;
    EXPECT_FALSE(pmx_read(b.data(), b.size(), r, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(PmxWrite, RefusesIndicesThatDoNotFit) {
  PmxModel m = full_model();
  m.vertex_index_size = 1;
  m.vertices.resize(300, m.vertices[0]);
  // Index 299 needs more than the one byte set above, which ends at 255. The extra index also
  // leaves a count that is not a multiple of 3, but the writer accepts that, as the face count
  // case above shows.
  m.indices.push_back(299);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(pmx_write(m, out, error));
  EXPECT_FALSE(error.empty());
}

// The byte offsets in the tests below count on exactly five bone keys in two tracks and three
// morph keys. last_frame is left unset, so the value read back is the reader's own.
VmdMotion small_motion() {
  VmdMotion v;
  v.model_name = vmd_track_name("テストモデル");
  VmdBoneTrack t{vmd_track_name("センター"), {}};
  // The keys are out of frame order on purpose, so that sorting has something to do.
  t.keys = {key(30, {0, 1, 0}, rot(30, {0, 1, 0})), key(0, {0, 0, 0}, glm::quat(1, 0, 0, 0)),
            key(60, {1, 0, 0}, rot(90, {0, 1, 0})), key(10, {0, 2, 0}, glm::quat(1, 0, 0, 0))};
  v.bones.push_back(t);
  v.bones.push_back(VmdBoneTrack{vmd_track_name("首"), {key(5, {}, rot(10, {1, 0, 0}))}});
  v.morphs.push_back(VmdMorphTrack{vmd_track_name("あ"), {{20, 1.0f}, {0, 0.0f}, {10, 0.5f}}});
  return v;
}

TEST(VmdRead, KeysAreGroupedAndSortedByFrame) {
  VmdMotion v = small_motion();
  std::vector<uint8_t> bytes = write(v);
  VmdMotion r;
  std::string error;
  ASSERT_TRUE(vmd_read(bytes.data(), bytes.size(), r, error)) << error;
  EXPECT_EQ(r.model_name, v.model_name);
  ASSERT_EQ(r.bones.size(), 2u);
  EXPECT_EQ(r.bones[0].name, vmd_track_name("センター"));
  std::vector<uint32_t> frames;
  for (const VmdBoneKey& k : r.bones[0].keys) frames.push_back(k.frame);
  EXPECT_EQ(frames, (std::vector<uint32_t>{0, 10, 30, 60}));
  EXPECT_EQ(r.bones[0].keys[1].translation, glm::vec3(0, 2, 0));
  // The frame 60 key turns 90 degrees about y, so its y component is the sine of 45 degrees.
  EXPECT_NEAR(r.bones[0].keys[3].rotation.y, std::sin(glm::radians(45.0f)), 1e-6f);
  // Frame 0 was written as the second key and is first after sorting, hence the different indices;
  // the curve bytes must move along with their key.
  EXPECT_EQ(0, std::memcmp(r.bones[0].keys[0].interpolation, v.bones[0].keys[1].interpolation, 64));
  ASSERT_EQ(r.morphs.size(), 1u);
  EXPECT_EQ(r.morphs[0].keys[1].frame, 10u);
  EXPECT_FLOAT_EQ(r.morphs[0].keys[1].weight, 0.5f);
  // The last frame is the highest over bones and morphs: 60 from the bone keys against 20 from the
  // morph keys.
  EXPECT_EQ(r.last_frame, 60u);
}

TEST(VmdRead, KeysOfOneFrameKeepFileOrder) {
  VmdMotion v;
  // Frames 5, 0, 5 must become 0, 5, 5 with x = 1 still ahead of x = 2, which only a stable sort
  // guarantees.
  VmdBoneTrack t{"a", {key(5, {1, 0, 0}, {}), key(0, {}, {}), key(5, {2, 0, 0}, {})}};
  v.bones = {t};
  std::vector<uint8_t> bytes = write(v);
  VmdMotion r;
  std::string error;
  ASSERT_TRUE(vmd_read(bytes.data(), bytes.size(), r, error)) << error;
  EXPECT_EQ(r.bones[0].keys[1].translation.x, 1.0f);
  EXPECT_EQ(r.bones[0].keys[2].translation.x, 2.0f);
}

TEST(VmdRead, MissingTrailingSectionsCountAsEmpty) {
  std::vector<uint8_t> bytes = write(small_motion());
  size_t morph_end = bytes.size() - 16;  // the four empty sections the writer adds
  // Each end lies exactly between sections: after the morphs, after the bones (three 23-byte morph
  // keys and their 4-byte count removed), and after the 50-byte header, before any count.
  for (size_t end : {morph_end, morph_end - 23 * 3 - 4, size_t(50)}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(end));
    VmdMotion r;
    std::string error;
    EXPECT_TRUE(vmd_read(part.data(), part.size(), r, error)) << end << ": " << error;
  }
}

TEST(VmdRead, MalformedFilesAreRefused) {
  const std::vector<uint8_t> good = write(small_motion());
  // The header is a 30-byte signature and a 20-byte model name. Each bone key takes 111 bytes, so
  // the morph count is at 50 + 4 + 555 = 609.
  size_t bone_count_at = 50, morph_count_at = 50 + 4 + 5 * 111;
  std::vector<std::vector<uint8_t>> bad;
  // These cuts fall inside something: the signature, the model name, the first and third bone
  // keys, and the first morph key. That is what sets them apart from the cuts between sections
  // accepted above.
  for (size_t cut : {size_t(0), size_t(10), size_t(40), size_t(60), bone_count_at + 4 + 111 * 2 + 7, morph_count_at + 10})
    bad.emplace_back(good.begin(), good.begin() + long(cut));
  auto with_count = [&](size_t at, uint32_t n) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &n, 4);
    return b;
  };
  // Multiplied by 111 this count overflows 32 bits, so a size check done in 32-bit arithmetic
  // could be fooled.
  bad.push_back(with_count(bone_count_at, 0xFFFFFFFFu));
  // One key too many is enough: 54 + 6 * 111 = 720, but the file has only 698 bytes.
  bad.push_back(with_count(bone_count_at, 6));
  bad.push_back(with_count(morph_count_at, 0x80000000u));
  std::vector<uint8_t> sig = good;
  // Byte 21 is where the signature's last word starts, the part that tells the two known
  // signatures apart; with an X there it matches neither.
  sig[21] = 'X';
  bad.push_back(sig);
  for (size_t i = 0; i < bad.size(); ++i) {
    VmdMotion r;
    std::string error;
    EXPECT_FALSE(vmd_read(bad[i].data(), bad[i].size(), r, error)) << i;
    EXPECT_FALSE(error.empty()) << i;
  }
}

TEST(VmdRead, OldSignatureWithShortModelName) {
  // A 30-byte signature, a 10-byte name, the bone count and one key, with nothing after it, so
  // this also relies on missing sections counting as empty. The zero fill ends and pads both
  // names.
  std::vector<uint8_t> b(30 + 10 + 4 + 111, 0);
  std::memcpy(b.data(), "Vocaloid Motion Data file", 25);
  std::memcpy(b.data() + 30, "model", 5);
  uint32_t one = 1;
  // The count is at 30 + 10 = 40. A reader that assumed a 20-byte name would look at offset 50,
  // find zeros there and report no bones, which the size check below catches.
  std::memcpy(b.data() + 40, &one, 4);
  std::memcpy(b.data() + 44, "bone", 4);
  VmdMotion r;
  std::string error;
  ASSERT_TRUE(vmd_read(b.data(), b.size(), r, error)) << error;
  EXPECT_EQ(r.model_name, "model");
  ASSERT_EQ(r.bones.size(), 1u);
  EXPECT_EQ(r.bones[0].name, "bone");
}

}  // namespace
