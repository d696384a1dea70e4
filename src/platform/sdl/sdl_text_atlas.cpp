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

size_t AtlasPacker::shelf_at(int32_t y) const {
  auto it = std::lower_bound(shelves_.begin(), shelves_.end(), y, [](const Shelf& s, int32_t v) { return s.y < v; });
  return it != shelves_.end() && it->y == y ? size_t(it - shelves_.begin()) : shelves_.size();
}

bool AtlasPacker::place(int32_t w, int32_t h, AtlasSpot* spot) {
  if (w <= 0 || h <= 0 || w > side_ || h > side_) return false;
  // The gap is left out where the rectangle meets the page's edge: nothing lies beyond it.
  const int32_t gw = std::min(w + gap_, side_), gh = std::min(h + gap_, side_);
  // The least high shelf high enough with room: among those holding rectangles, wasting at most a quarter of its
  // height; else among the wholly free ones.
  auto pick = [&](bool free) {
    size_t best = shelves_.size();
    for (size_t i = 0; i < shelves_.size(); i++) {
      const Shelf& s = shelves_[i];
      if (empty(s) != free || s.h < gh || (!free && s.h - gh > s.h / 4)) continue;
      if (best < shelves_.size() && shelves_[best].h <= s.h) continue;
      bool room = false;
      for (const Span& f : s.free) room = room || f.w >= gw;
      if (room) best = i;
    }
    return best;
  };
  size_t best = pick(false);
  if (best == shelves_.size()) {
    best = pick(true);
    if (best < shelves_.size() && shelves_[best].h > gh) {  // cut to the rectangle's height, the rest stays free
      Shelf rest;
      rest.y = shelves_[best].y + gh;
      rest.h = shelves_[best].h - gh;
      rest.free.push_back(Span{0, side_});
      shelves_[best].h = gh;
      shelves_.insert(shelves_.begin() + std::ptrdiff_t(best + 1), rest);
    }
  }
  if (best == shelves_.size()) {
    if (bottom_ + gh > side_) return false;
    Shelf s;
    s.y = bottom_;
    s.h = gh;
    s.free.push_back(Span{0, side_});
    shelves_.push_back(s);
    bottom_ += gh;
  }
  Shelf& shelf = shelves_[best];
  int32_t x = 0;
  if (!take(shelf, gw, &x)) return false;  // cannot happen: the shelf was chosen for its room
  spot->x = x;
  spot->y = shelf.y;
  spot->w = w;
  spot->h = h;
  spot->placed = true;
  return true;
}

void AtlasPacker::release(const AtlasSpot& spot) {
  if (!spot.placed) return;
  size_t i = shelf_at(spot.y);
  if (i == shelves_.size()) return;
  Shelf& shelf = shelves_[i];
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
  if (empty(shelf)) {  // one free shelf with its free neighbours
    if (i + 1 < shelves_.size() && empty(shelves_[i + 1])) {
      shelf.h += shelves_[i + 1].h;
      shelves_.erase(shelves_.begin() + std::ptrdiff_t(i + 1));
    }
    if (i > 0 && empty(shelves_[i - 1])) {
      shelves_[i - 1].h += shelves_[i].h;
      shelves_.erase(shelves_.begin() + std::ptrdiff_t(i));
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
