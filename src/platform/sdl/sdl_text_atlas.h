// Places rectangles (strings' images) on a square atlas page in shelves, and takes them back for reuse.
//
// A shelf is a band of the page as high as the rectangles it was made for; a rectangle goes on the least high shelf
// holding rectangles that it fits without wasting more than a quarter of its height, else on the least high wholly
// free shelf high enough (cut to its height, the rest a free shelf of its own), else on a new shelf below the last
// one. Free room on a shelf is kept as spans, merged when neighbours come back; a shelf that empties joins the wholly
// free shelves above and below it, and the free shelves at the bottom give their height back to the page. Every
// rectangle keeps a gap after it on the right and below, so no two images touch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct AtlasSpot {
  int32_t x = 0, y = 0;  // the rectangle's top-left on the page
  int32_t w = 0, h = 0;  // its size as asked (the gap not counted)
  bool placed = false;   // given by a packer's place (its shelf is found by y)
};

class AtlasPacker {
 public:
  AtlasPacker(int32_t side, int32_t gap);
  // A place for a w by h rectangle, or false when the page has no room for it now.
  bool place(int32_t w, int32_t h, AtlasSpot* spot);
  // Gives a placed rectangle's room back.
  void release(const AtlasSpot& spot);
  // Everything given back at once.
  void clear();
  int32_t side() const { return side_; }
  int32_t used_height() const { return bottom_; }  // the page's rows under shelves now

 private:
  struct Span {
    int32_t x, w;  // free columns x .. x + w - 1
  };
  struct Shelf {
    int32_t y = 0, h = 0;    // the shelf's top row and height (gap included)
    std::vector<Span> free;  // its free spans, by x
  };
  bool empty(const Shelf& shelf) const { return shelf.free.size() == 1 && shelf.free[0].w == side_; }
  bool take(Shelf& shelf, int32_t w, int32_t* x);
  size_t shelf_at(int32_t y) const;  // the shelf whose top row is y; shelves_.size() when none
  int32_t side_;
  int32_t gap_;
  int32_t bottom_ = 0;  // the first row under the last shelf
  std::vector<Shelf> shelves_;  // by y, each beginning where the one before ends
};
