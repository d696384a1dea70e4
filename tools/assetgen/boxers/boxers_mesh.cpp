// The boxers' meshes: smooth lofted body parts skinned to the skeleton, and materials in three tones per colour.
#include <algorithm>
#include <array>
#include <cmath>
#include "boxers_gen.h"

namespace boxers {

namespace {


// Builds a boxer from closed surfaces that overlap instead of being welded together. Each body
// part is described as a list of rings or as an ellipsoid, and Builder::loft turns it into
// vertices, triangles and normals. make_boxer_model makes the skeleton first, because the arms
// read joint positions from it, then runs the part builders on one shared Builder. A last pass
// sorts the triangles by colour family and tone into materials. The body faces -Z, and u × v has
// to point along each loft, or that surface turns inside out.
constexpr int RING_VERTICES = 24;  // vertices around a ring

// Colour families; each becomes up to three materials (light, middle and dark tone).
enum Family : int { FSkin, FHair, FTrunks, FTrim, FGlove, FCuff, FShoe, FSock, FEye, FMouth, FamilyCount };
const char* const kFamilyName[FamilyCount] = {"肌", "髪", "トランクス", "ライン", "グローブ", "ひも", "シューズ", "ソックス",
                                              "目", "口"};
const char* const kFamilyNameEn[FamilyCount] = {"skin", "hair", "trunks", "trim", "gloves", "laces", "shoes", "socks",
                                                "eyes", "mouth"};
const char* const kToneName[3] = {"明", "中", "暗"};
// The middle tone adds no English suffix, so a family reads "skin light", "skin" and "skin dark".
const char* const kToneNameEn[3] = {" light", "", " dark"};

// Skin weights of one vertex: b0 with w0, b1 with 1 - w0.
struct Weight {
  // A negative b1 marks a vertex held by one bone; add_vertex tests it to choose between the
  // one-bone and two-bone weight types.
  int b0 = 0, b1 = -1;
  float w0 = 1.0f;
};
Weight solid(int b) { return {b, -1, 1.0f}; }
// From bone a (before `from`) to bone b (after `to`) along a coordinate t.
Weight blend(int a, int b, float t, float from, float to) {
  // Smoothstep keeps the skin from creasing where a blend starts or stops. A quarter of the way
  // along, s = 0.25 becomes 0.0625 * 2.5 = 0.156, so bone a still holds 0.844. `from` and `to`
  // must differ, since their difference is the divisor.
  float s = std::clamp((t - from) / (to - from), 0.0f, 1.0f);
  s = s * s * (3.0f - 2.0f * s);
  if (s <= 0.0f) return solid(a);
  if (s >= 1.0f) return solid(b);
  return {a, b, 1.0f - s};
}

// A ring's family colours the band from it to the next ring, and the last ring's family colours
// only the end cap. A colour edge can therefore lie only on a ring.
struct Ring {
  glm::vec3 centre;
  glm::vec3 u, v;  // the ring's two half-axes (u × v points along the loft)
  Weight weight;
  int family;
};

// faces and face_family run in parallel, one family per triangle, so both grow only through
// face(). Vertices carry no colour.
struct Builder {
  std::vector<PmxVertex> vertices;
  std::vector<std::array<uint32_t, 3>> faces;
  std::vector<int> face_family;

  // Joins rings into a closed surface: a pole closes each end.
  void loft(const std::vector<Ring>& rings) {
    // Indices are absolute within the shared vertex list, so the start of this part is noted
    // before anything is added. At least two rings are needed, as the end directions below come
    // from neighbouring centres, which must not coincide.
    const uint32_t base = uint32_t(vertices.size());
    const size_t n = rings.size();
    for (const Ring& r : rings) {
      for (int i = 0; i < RING_VERTICES; ++i) {
        const float a = 2.0f * PI * float(i) / float(RING_VERTICES);
        add_vertex(r.centre + r.u * std::cos(a) + r.v * std::sin(a), r.weight);
      }
    }
    // The two poles follow the ring vertices directly: first_pole closes the start and first_pole
    // + 1 the end.
    const uint32_t first_pole = uint32_t(vertices.size());
    const glm::vec3 along0 = glm::normalize(rings[1].centre - rings[0].centre);
    const glm::vec3 along1 = glm::normalize(rings[n - 1].centre - rings[n - 2].centre);
    // The pole stands beyond the end ring by 0.35 of its shorter half-axis, which gives a shallow
    // dome instead of a flat lid.
    add_vertex(rings[0].centre - along0 * 0.35f * std::min(glm::length(rings[0].u), glm::length(rings[0].v)),
               rings[0].weight);
    add_vertex(rings[n - 1].centre + along1 * 0.35f * std::min(glm::length(rings[n - 1].u), glm::length(rings[n - 1].v)),
               rings[n - 1].weight);
    for (size_t r = 0; r + 1 < n; ++r) {
      for (int i = 0; i < RING_VERTICES; ++i) {
        const uint32_t a = base + uint32_t(r * RING_VERTICES + size_t(i));
        // The modulo joins the last vertex of a ring back to its first, so no seam of doubled
        // vertices splits the normals.
        const uint32_t b = base + uint32_t(r * RING_VERTICES + size_t((i + 1) % RING_VERTICES));
        const uint32_t c = a + RING_VERTICES, d = b + RING_VERTICES;
        // face() swaps its last two arguments, so this stores (a, b, c): one edge runs round the
        // ring and the other along the loft. With u × v along the loft their cross product points
        // outwards.
        face(a, c, b, rings[r].family);
        face(b, c, d, rings[r].family);
      }
    }
    const uint32_t last = base + uint32_t((n - 1) * RING_VERTICES);
    for (int i = 0; i < RING_VERTICES; ++i) {
      const uint32_t j = uint32_t((i + 1) % RING_VERTICES);
      // The start cap is wound opposite to the end cap, because outwards is against the loft here
      // and with it there.
      face(first_pole, base + uint32_t(i), base + j, rings[0].family);
      face(first_pole + 1, last + j, last + uint32_t(i), rings[n - 1].family);
    }
    smooth_normals(base);
  }

  // An ellipsoid: centre, three half-axes (a along the "poles"), one weight, one family.
  void ellipsoid(glm::vec3 c, glm::vec3 a, glm::vec3 u, glm::vec3 v, Weight w, int family, int bands = 12) {
    std::vector<Ring> rings;
    // k skips 0 and bands, where the rings would shrink to points; loft adds the poles itself. Six
    // bands give five rings, from 30 to 150 degrees. As in any loft, u × v must point along a.
    for (int k = 1; k < bands; ++k) {
      const float t = PI * float(k) / float(bands);
      rings.push_back({c - a * std::cos(t), u * std::sin(t), v * std::sin(t), w, family});
    }
    loft(rings);
  }

  void add_vertex(glm::vec3 p, Weight w) {
    PmxVertex v;
    v.position = p;
    v.uv = {0.0f, 0.0f};
    if (w.b1 < 0) {
      v.weight_type = PmxBdef1;
      v.bone[0] = w.b0;
    } else {
      v.weight_type = PmxBdef2;
      v.bone[0] = w.b0;
      v.bone[1] = w.b1;
      v.weight[0] = w.w0;
      v.weight[1] = 1.0f - w.w0;
    }
    v.edge_scale = 1.0f;
    vertices.push_back(v);
  }

  // Triangles are stored so that (p1 - p0) × (p2 - p0) points out of the surface.
  void face(uint32_t a, uint32_t b, uint32_t c, int family) {
    // The swap of b and c sets the stored winding, which both the normals and the tones rely on.
    faces.push_back({a, c, b});
    face_family.push_back(family);
  }

  // Covers every vertex from `from` to the end of the list, so it has to run right after a part is
  // added and before the next one begins.
  void smooth_normals(uint32_t from) {
    std::vector<glm::vec3> sum(vertices.size() - from, glm::vec3(0.0f));
    for (size_t f = 0; f < faces.size(); ++f) {
      const auto& t = faces[f];
      if (t[0] < from) continue;
      // The cross product is left unnormalised: its length is twice the triangle's area, so large
      // triangles count for more in the average.
      const glm::vec3 n = glm::cross(vertices[t[1]].position - vertices[t[0]].position,
                                     vertices[t[2]].position - vertices[t[0]].position);
      for (uint32_t i : t) sum[i - from] += n;
    }
    for (size_t i = 0; i < sum.size(); ++i) {
      const float len = glm::length(sum[i]);
      // A vertex whose triangles have no area, or cancel out, gets an upward normal instead of a
      // division by zero.
      vertices[from + i].normal = len > 1e-12f ? sum[i] / len : glm::vec3(0, 1, 0);
    }
  }
};

// The trunk of the body, hips to shoulders.
void build_torso(Builder& m, const Proportions& p) {
  struct Step { float y, rx, rz, z; };
  const Step steps[] = {{6.05f, 0.55f, 0.35f, 0.0f}, {6.25f, 1.0f, 0.6f, 0.0f},  {6.8f, 1.22f, 0.76f, 0.05f},
                        {7.4f, 1.18f, 0.72f, 0.0f},  {7.8f, 1.06f, 0.66f, 0.0f}, {8.5f, 1.16f, 0.72f, -0.05f},
                        {9.2f, 1.32f, 0.8f, -0.1f},  {9.8f, 1.45f, 0.78f, -0.05f}, {10.2f, 1.42f, 0.68f, 0.0f},
                        {10.5f, 1.05f, 0.56f, 0.02f}, {10.68f, 0.5f, 0.4f, 0.05f}};
  // The profile is drawn for a waist at 7.3 and a chest 1.4 above it. A distance of 1.75 gives k =
  // 1.25, which stretches only the part above the waist.
  const float k = (p.chest_y - p.waist_y) / 1.4f;  // stretch the profile with the body
  // Rings at most 0.2 apart, so that a twist at the waist or chest spreads over several of them.
  std::vector<Step> dense;
  for (size_t i = 0; i + 1 < std::size(steps); ++i) {
    const Step& a = steps[i];
    const Step& b = steps[i + 1];
    // From 6.25 to 6.8 the gap is 0.55, so 2.75 rounds up to 3 parts of about 0.18. The spacing is
    // measured before the stretch by k.
    const int parts = std::max(1, int(std::ceil((b.y - a.y) / 0.2f)));
    for (int j = 0; j < parts; ++j) {
      const float t = float(j) / float(parts);
      dense.push_back({a.y + (b.y - a.y) * t, a.rx + (b.rx - a.rx) * t, a.rz + (b.rz - a.rz) * t, a.z + (b.z - a.z) * t});
    }
  }
  dense.push_back(steps[std::size(steps) - 1]);
  std::vector<Ring> rings;
  for (const Step& s : dense) {
    const float y = p.waist_y + (s.y - 7.3f) * (s.y < 7.3f ? 1.0f : k);
    // The first blend has reached BUpper alone at 0.6 above the waist, just before the switch at
    // 0.7. The second starts from BUpper at 0.5 below the chest, so the weights do not jump as
    // long as the chest is at least 1.2 above the waist.
    Weight w = y < p.waist_y + 0.7f ? blend(BLower, BUpper, y, p.waist_y - 0.6f, p.waist_y + 0.6f)
                                    : blend(BUpper, BUpper2, y, p.chest_y - 0.5f, p.chest_y + 0.5f);
    const int family = y < p.waist_y - 0.05f ? FTrunks : y < p.waist_y + 0.3f ? FTrim : FSkin;
    rings.push_back({{0.0f, y, s.z}, {s.rx, 0, 0}, {0, 0, -s.rz}, w, family});
  }
  // The waistband gets rings of its own so that its edges are sharp.
  std::vector<Ring> fine;
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    fine.push_back(rings[i]);
    const float y0 = rings[i].centre.y, y1 = rings[i + 1].centre.y;
    // The edges must stay in ascending order: if both fall in one gap, the second recolours the
    // ring the first has just added.
    for (float edge : {p.waist_y - 0.05f, p.waist_y + 0.3f}) {
      // An edge within 0.01 of an existing ring is skipped, which avoids a sliver of a band.
      if (edge > y0 + 0.01f && edge < y1 - 0.01f) {
        const float t = (edge - y0) / (y1 - y0);
        Ring r = rings[i];
        r.centre = glm::mix(rings[i].centre, rings[i + 1].centre, t);
        r.u = glm::mix(rings[i].u, rings[i + 1].u, t);
        r.v = glm::mix(rings[i].v, rings[i + 1].v, t);
        r.family = edge < p.waist_y ? FTrim : FSkin;
        // The ring below the edge took its family from its own height; setting it here ends the
        // old colour exactly at the edge. The new ring keeps the weight copied from the ring
        // below.
        fine.back().family = edge < p.waist_y ? FTrunks : FTrim;
        fine.push_back(r);
      }
    }
  }
  fine.push_back(rings.back());
  m.loft(fine);
}

void build_head(Builder& m, const Proportions& p) {
  const float hc = p.head_y + 0.8f;  // the head's centre
  const int h = BHead;
  const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  m.ellipsoid({0, hc, -0.05f}, Y * 0.98f, X * 0.82f, Z * -0.92f, solid(h), FSkin, 14);
  // The hair is a larger shell set higher and further back. It reaches z = -0.85 in front while
  // the skin reaches -0.97, so the face stays bare.
  m.ellipsoid({0, hc + 0.35f, 0.1f}, Y * 0.72f, X * 0.87f, Z * -0.95f, solid(h), FHair, 12);
  // Only the centres are mirrored. Mirroring a half-axis as well would reverse u × v and turn the
  // part inside out.
  for (float sx : {1.0f, -1.0f}) {
    m.ellipsoid({sx * 0.3f, hc + 0.1f, -0.86f}, Y * 0.14f, X * 0.1f, Z * -0.07f, solid(h), FEye, 6);
    m.ellipsoid({sx * 0.3f, hc + 0.34f, -0.82f}, X * 0.2f, Y * 0.05f, Z * 0.06f, solid(h), FHair, 6);
    m.ellipsoid({sx * 0.82f, hc, 0.05f}, Y * 0.22f, X * 0.1f, Z * -0.16f, solid(h), FSkin, 6);
  }
  m.ellipsoid({0, hc - 0.12f, -0.95f}, Y * 0.2f, X * 0.12f, Z * -0.16f, solid(h), FSkin, 6);
  m.ellipsoid({0, hc - 0.5f, -0.82f}, X * 0.22f, Y * 0.05f, Z * 0.06f, solid(h), FMouth, 6);
  // The neck, from inside the chest into the head.
  std::vector<Ring> neck;
  for (float y = p.neck_y - 0.45f; y <= p.head_y + 0.5f; y += 0.25f) {
    const Weight w = y < p.head_y - 0.1f ? blend(BUpper2, BNeck, y, p.neck_y - 0.2f, p.neck_y + 0.2f)
                                         : blend(BNeck, BHead, y, p.head_y - 0.1f, p.head_y + 0.3f);
    neck.push_back({{0, y, 0.05f}, X * 0.42f, Z * -0.4f, w, FSkin});
  }
  m.loft(neck);
}

void build_arm(Builder& m, const Proportions& p, const std::vector<PmxBone>& bones, int side) {
  // Adding this offset to a left arm bone gives the right one, so both arms must list their bones
  // in the same order.
  const int o = side == 0 ? 0 : BShoulderR - BShoulderL;
  const glm::vec3 a = bones[size_t(BArmL + o)].position;
  const glm::vec3 d = glm::normalize(bones[size_t(BElbowL + o)].position - a);
  // Ring axes: u in the arm's plane (right angles to d), v along Z, with u × v along d.
  glm::vec3 u = glm::normalize(glm::cross(glm::vec3(0, 0, 1), d));
  // For an arm along +X, u is +Y and v is +Z; along -X, u is -Y and v is still +Z. Taking -v as
  // the front therefore works for both arms.
  glm::vec3 v = glm::cross(d, u);
  const float elbow = p.upper_arm, wrist = p.upper_arm + p.forearm;
  struct Step { float s, r; };
  const Step steps[] = {{-0.42f, 0.3f},         {-0.25f, 0.44f},        {0.05f, 0.5f},
                        {0.6f, 0.46f},          {1.4f, 0.41f},          {elbow - 0.1f, 0.35f},
                        {elbow + 0.5f, 0.37f},  {elbow + 1.4f, 0.31f},  {wrist - 0.05f, 0.28f}};
  std::vector<Ring> rings;
  for (const Step& st : steps) {
    // s is the distance from the arm joint along d, negative inside the shoulder. The last ring,
    // 0.05 short of the wrist, is five sixths through its blend and follows the wrist bone by
    // about 0.93.
    Weight w = st.s < 0.8f ? blend(BShoulderL + o, BArmL + o, st.s, -0.35f, 0.35f)
               : st.s < elbow + 0.8f ? blend(BArmL + o, BElbowL + o, st.s, elbow - 0.3f, elbow + 0.3f)
                                     : blend(BElbowL + o, BWristL + o, st.s, wrist - 0.3f, wrist);
    rings.push_back({a + d * st.s, u * st.r, v * st.r, w, FSkin});
  }
  m.loft(rings);
  // The glove: a padded fist, a thumb and a laced cuff, all on the wrist.
  const int wr = BWristL + o;
  const glm::vec3 g = bones[size_t(BGloveL + o)].position;
  m.ellipsoid(g + d * 0.05f, d * 0.74f, u * 0.6f, v * 0.64f, solid(wr), FGlove, 12);
  m.ellipsoid(g - d * 0.12f - v * 0.45f, d * 0.34f, u * 0.2f, v * 0.22f, solid(wr), FGlove, 8);
  std::vector<Ring> cuff;
  // The cuff is rigid with the glove, and its radius of 0.45 clears the forearm, at most 0.37, as
  // the skin beneath bends.
  for (float s = wrist - 0.75f; s <= wrist - 0.1f; s += 0.13f)
    cuff.push_back({a + d * s, u * 0.45f, v * 0.45f, solid(wr), FCuff});
  m.loft(cuff);
}

void build_leg(Builder& m, const Proportions& p, int side) {
  const float sx = side == 0 ? 1.0f : -1.0f;
  const int l = side == 0 ? 0 : BLegR - BLegL;
  const float x = sx * p.hip_x;
  struct Step { float y, r, dx; };
  const float hem = p.hip_y - 1.2f;  // the trunks end halfway down the thigh
  // The two rings 0.02 apart at the hem drop the radius from 0.74 to 0.58, making the ledge where
  // the trunks end. Rings must run from top to bottom.
  const Step steps[] = {{p.hip_y + 0.45f, 0.62f, 0.0f}, {p.hip_y - 0.1f, 0.72f, 0.06f}, {hem + 0.35f, 0.76f, 0.08f},
                        {hem + 0.01f, 0.74f, 0.08f},    {hem - 0.01f, 0.58f, 0.02f},   {p.knee_y + 0.7f, 0.5f, 0.0f},
                        {p.knee_y, 0.44f, 0.0f},        {p.knee_y - 0.7f, 0.47f, 0.0f}, {p.ankle_y + 1.5f, 0.38f, 0.0f},
                        {p.ankle_y + 1.1f, 0.36f, 0.0f}, {p.ankle_y + 0.2f, 0.31f, 0.0f}};
  std::vector<Ring> rings;
  for (const Step& st : steps) {
    Weight w = st.y > p.knee_y + 1.5f ? blend(BLegL + l, BLower, st.y, p.hip_y - 0.5f, p.hip_y + 0.4f)
               : st.y > p.ankle_y + 1.2f ? blend(BKneeL + l, BLegL + l, st.y, p.knee_y - 0.35f, p.knee_y + 0.35f)
                                          : blend(BAnkleL + l, BKneeL + l, st.y, p.ankle_y, p.ankle_y + 0.5f);
    const int family = st.y > hem ? FTrunks : st.y > p.ankle_y + 1.45f ? FSkin : FSock;
    rings.push_back({{x + sx * st.dx, st.y, 0.0f}, {0, 0, -st.r}, {-st.r, 0, 0}, w, family});
  }
  // Rings run downwards here; their axes are chosen so that u × v points down the leg.
  for (Ring& r : rings) r.v = {-r.u.z, 0, 0}, r.u = {0, 0, r.u.z};
  // With u = (0, 0, -r) and v = (r, 0, 0), u × v is (0, -r², 0), matching the descending centres.
  m.loft(rings);

  // A high-top boxing shoe: the upper around the ankle and the foot along -Z, both on the ankle.
  const int an = BAnkleL + l;
  std::vector<Ring> upper;
  for (float y = 0.45f; y <= p.ankle_y + 1.15f; y += 0.2f) {
    const Weight w = blend(an, BKneeL + l, y, p.ankle_y + 0.3f, p.ankle_y + 0.9f);
    upper.push_back({{x, y, 0.05f}, {0, 0, 0.42f}, {0.42f, 0, 0}, w, FShoe});
  }
  for (Ring& r : upper) r.v = {-r.u.z, 0, 0}, r.u = {0, 0, r.u.z};
  // The rings were gathered upwards, but their axes now point down, so the order has to be turned
  // round too.
  std::reverse(upper.begin(), upper.end());
  m.loft(upper);
  struct Foot { float z, rx, ry, cy; };
  const Foot foot[] = {{0.5f, 0.3f, 0.34f, 0.38f},  {0.3f, 0.37f, 0.44f, 0.46f}, {-0.2f, 0.39f, 0.4f, 0.41f},
                       {-0.7f, 0.38f, 0.3f, 0.31f}, {-1.1f, 0.32f, 0.22f, 0.23f}, {-1.3f, 0.2f, 0.14f, 0.18f}};
  std::vector<Ring> sole;
  // The foot profile is drawn for a toe_z of -1.35; a toe_z of -1.62 makes the foot 1.2 times as
  // long, heel included, without changing its width or height.
  const float toe = p.toe_z / -1.35f;
  for (const Foot& f : foot)
    sole.push_back({{x, f.cy, f.z * toe}, {f.rx, 0, 0}, {0, -f.ry, 0}, solid(an), FShoe});
  m.loft(sole);
}

struct Palette {
  glm::vec3 colour[FamilyCount];
};

// Side 1 is red and any other value blue. A new family needs a colour here as well as an entry in
// both name tables.
Palette palette(int side) {
  Palette p;
  const bool red = side == 1;
  p.colour[FSkin] = red ? glm::vec3(0.96f, 0.78f, 0.64f) : glm::vec3(0.80f, 0.58f, 0.42f);
  p.colour[FHair] = red ? glm::vec3(0.22f, 0.13f, 0.08f) : glm::vec3(0.08f, 0.08f, 0.10f);
  p.colour[FTrunks] = red ? glm::vec3(0.86f, 0.10f, 0.10f) : glm::vec3(0.12f, 0.28f, 0.92f);
  p.colour[FTrim] = glm::vec3(0.96f, 0.96f, 0.92f);
  p.colour[FGlove] = red ? glm::vec3(0.92f, 0.08f, 0.08f) : glm::vec3(0.10f, 0.32f, 0.96f);
  p.colour[FCuff] = glm::vec3(0.95f, 0.95f, 0.95f);
  p.colour[FShoe] = red ? glm::vec3(0.30f, 0.06f, 0.06f) : glm::vec3(0.06f, 0.10f, 0.30f);
  p.colour[FSock] = glm::vec3(0.97f, 0.97f, 0.97f);
  p.colour[FEye] = glm::vec3(0.06f, 0.05f, 0.05f);
  p.colour[FMouth] = glm::vec3(0.55f, 0.18f, 0.16f);
  return p;
}

// Tone of a face by where it faces: lit from the front and above, darker below and behind.
int face_tone(glm::vec3 n) {
  // A face turned to the front scores 0.6 and one turned up 0.8, both light; a sideways one scores
  // 0 and is middle; one facing back scores -0.6 and is dark.
  const float s = glm::dot(glm::normalize(n), glm::normalize(glm::vec3(0.0f, 0.8f, -0.6f)));
  return s > 0.45f ? 0 : s > -0.3f ? 1 : 2;
}

}  // namespace

PmxModel make_boxer_model(int side, const Proportions& p) {
  PmxModel model;
  model.version = 2.0f;
  model.encoding = 0;
  model.name = side == 1 ? "赤コーナー" : "青コーナー";
  model.name_en = side == 1 ? "Red boxer" : "Blue boxer";
  model.comment = "KavroDumbraxZELVANO の標準ボクサー (アセット生成器で作成)";
  model.comment_en = "The default boxer of KavroDumbraxZELVANO, made by its asset generator.";
  model.bones = make_skeleton(p);

  Builder m;
  build_torso(m, p);
  build_head(m, p);
  for (int s = 0; s < 2; ++s) {
    build_arm(m, p, model.bones, s);
    build_leg(m, p, s);
  }
  model.vertices = m.vertices;
  // Two bytes hold indices up to 65535, enough for at most 65536 vertices.
  model.vertex_index_size = model.vertices.size() < 65536 ? 2 : 4;

  // Faces sorted into materials: family by family, tone by tone; unused combinations are left out.
  const Palette pal = palette(side);
  const float tone_scale[3] = {1.0f, 0.78f, 0.55f};
  // Materials own consecutive runs of the index list, so indices and materials must be appended in
  // the same order, with index_count giving each run's length.
  for (int f = 0; f < FamilyCount; ++f) {
    for (int t = 0; t < 3; ++t) {
      int32_t count = 0;
      for (size_t i = 0; i < m.faces.size(); ++i) {
        const auto& tri = m.faces[i];
        if (m.face_family[i] != f) continue;
        const glm::vec3 n = glm::cross(m.vertices[tri[1]].position - m.vertices[tri[0]].position,
                                       m.vertices[tri[2]].position - m.vertices[tri[0]].position);
        // Eyes and mouth stay in one tone, so such small features are not split into patches.
        const int tone = (f == FEye || f == FMouth) ? 1 : face_tone(n);
        if (tone != t) continue;
        for (uint32_t v : tri) model.indices.push_back(v);
        count += 3;
      }
      if (count == 0) continue;
      PmxMaterial mat;
      mat.name = std::string(kFamilyName[f]) + kToneName[t];
      mat.name_en = std::string(kFamilyNameEn[f]) + kToneNameEn[t];
      const glm::vec3 c = glm::min(pal.colour[f] * tone_scale[t], glm::vec3(1.0f));
      mat.diffuse = glm::vec4(c, 1.0f);
      mat.ambient = c * 0.5f;
      mat.specular = glm::vec3(0.0f);
      mat.specular_power = 5.0f;
      const bool small = f == FEye || f == FMouth;
      mat.flags = uint8_t(PmxGroundShadow | PmxCastSelfShadow | PmxReceiveSelfShadow | (small ? 0 : PmxDrawEdge));
      mat.edge_color = {0.0f, 0.0f, 0.0f, 1.0f};
      mat.edge_size = 2.0f;
      mat.shared_toon = 1;
      mat.toon = 0;
      mat.index_count = count;
      model.materials.push_back(mat);
    }
  }

  PmxDisplayFrame root;
  root.name = "Root";
  root.name_en = "Root";
  root.special = 1;
  root.items.push_back({0, BRoot});
  PmxDisplayFrame faces;
  faces.name = "表情";
  faces.name_en = "Exp";
  faces.special = 1;
  PmxDisplayFrame body;
  body.name = "体";
  body.name_en = "Body";
  // Item type 0 means a bone. The expression frame above stays empty, since no morphs are added
  // here.
  for (int b = 1; b < BoneCount; ++b) body.items.push_back({0, b});
  model.frames = {root, faces, body};
  return model;
}

}  // namespace boxers
