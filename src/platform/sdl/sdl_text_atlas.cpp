// The atlas page's shelf packer (see sdl_text_atlas.h).
#include "platform/sdl/sdl_text_atlas.h"

#include <algorithm>

AtlasPacker::AtlasPacker(int32_t side, int32_t gap) : side_(side), gap_(gap) {}

bool AtlasPacker::take(Shelf& shelf, int32_t w, int32_t* x) {
  for (size_t i = 0; i < shelf.free.size(); i++) {
    Span& s = shelf.free[i];
    if (s.w < w) continue;
    *x = s.x;
    s.x += w;
    s.w -= w;
    if (s.w == 0) shelf.free.erase(shelf.free.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

bool AtlasPacker::place(int32_t w, int32_t h, AtlasSpot* spot) {
  if (w <= 0 || h <= 0 || w > side_ || h > side_) return false;
  // The gap is left out where the rectangle meets the page's edge: nothing lies beyond it.
  const int32_t gw = std::min(w + gap_, side_), gh = std::min(h + gap_, side_);
  // The least high shelf with room wasting at most a quarter of its height (an empty one: half); failing that a
  // new shelf; failing that any empty shelf high enough.
  auto pick = [&](bool loose) {
    int32_t best = -1;
    for (size_t i = 0; i < shelves_.size(); i++) {
      const Shelf& s = shelves_[i];
      const bool fits = s.h >= gh && (loose ? empty(s) : s.h - gh <= (empty(s) ? s.h / 2 : s.h / 4));
      if (!fits || (best >= 0 && shelves_[size_t(best)].h <= s.h)) continue;
      bool room = false;
      for (const Span& f : s.free) room = room || f.w >= gw;
      if (room) best = int32_t(i);
    }
    return best;
  };
  int32_t best = pick(false);
  if (best < 0 && bottom_ + gh <= side_) {
    Shelf s;
    s.y = bottom_;
    s.h = gh;
    s.free.push_back(Span{0, side_});
    shelves_.push_back(s);
    bottom_ += gh;
    best = int32_t(shelves_.size() - 1);
  }
  if (best < 0) best = pick(true);
  if (best < 0) return false;
  Shelf& shelf = shelves_[size_t(best)];
  int32_t x = 0;
  if (!take(shelf, gw, &x)) return false;  // cannot happen: the shelf was chosen for its room
  spot->x = x;
  spot->y = shelf.y;
  spot->w = w;
  spot->h = h;
  spot->shelf = best;
  return true;
}

void AtlasPacker::release(const AtlasSpot& spot) {
  if (spot.shelf < 0 || size_t(spot.shelf) >= shelves_.size()) return;
  Shelf& shelf = shelves_[size_t(spot.shelf)];
  const int32_t gw = std::min(spot.w + gap_, side_);
  auto at =
      std::lower_bound(shelf.free.begin(), shelf.free.end(), spot.x, [](const Span& s, int32_t x) { return s.x < x; });
  at = shelf.free.insert(at, Span{spot.x, gw});
  auto next = at + 1;
  if (next != shelf.free.end() && at->x + at->w == next->x) {
    at->w += next->w;
    shelf.free.erase(next);
  }
  if (at != shelf.free.begin()) {
    auto prev = at - 1;
    if (prev->x + prev->w == at->x) {
      prev->w += at->w;
      shelf.free.erase(at);
    }
  }
  while (!shelves_.empty() && empty(shelves_.back())) {
    bottom_ = shelves_.back().y;
    shelves_.pop_back();
  }
}

void AtlasPacker::clear() {
  shelves_.clear();
  bottom_ = 0;
}
