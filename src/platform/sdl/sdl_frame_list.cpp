// The SDL kit's list of a 2D frame: from a clear on, clears, rectangles and text are kept as a list instead of drawn,
// until something else is drawn, read or presented. A frame presented with the same list as the frame before shows
// the same picture, so it is neither drawn nor shown again (an idle title screen costs next to nothing); any other
// frame draws its list in order first, with the same pixels as drawing at once.
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace {

// One kept call.
struct Op {
  enum Kind { Clear, Fill, Text };
  explicit Op(Kind k) : kind(k) {}
  Kind kind;                               // which call
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // rectangle corners; text: its top-left in x1, y1
  uint32_t colour = 0, edge = 0;           // fill or text colour; text's outline colour
  int32_t font = -1;                       // text: the font handle, -1 the default font
  std::string text;                        // text: what is written
  bool operator==(const Op& o) const {
    return kind == o.kind && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && colour == o.colour &&
           edge == o.edge && font == o.font && text == o.text;
  }
};

struct FrameList {
  bool keeping = false;       // this frame's calls are kept, not drawn yet
  std::vector<Op> ops;        // this frame's calls since its clear
  std::vector<Op> shown;      // the list of the picture on show (drawn and presented), when `shown_valid`
  bool shown_valid = false;   // the window shows exactly the picture of `shown`
  bool drawn = false;         // this frame's list has been drawn (the frame target holds its picture)
  int64_t unchanged = 0;      // frames presented without drawing, their picture already on show
};
FrameList fl;

void draw_ops() {
  for (const Op& op : fl.ops) {
    switch (op.kind) {
      case Op::Clear: sdlk_draw_clear(); break;
      case Op::Fill: sdlk_draw_fill(op.x1, op.y1, op.x2, op.y2, op.colour); break;
      case Op::Text: sdlk_draw_text(op.font, op.x1, op.y1, op.colour, op.text.c_str(), op.edge); break;
    }
  }
}

}  // namespace

bool sdlk_keep_clear() {
  if (!sdlk_gl_ready()) return false;
  fl.keeping = true;
  fl.drawn = false;
  fl.ops.clear();  // a clear wipes whatever came before it in the frame
  fl.ops.push_back(Op(Op::Clear));
  return true;
}

bool sdlk_keep_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (!fl.keeping) {
    fl.drawn = false;  // drawn at once: the picture is more than the list
    return false;
  }
  Op op(Op::Fill);
  op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2, op.colour = colour;
  fl.ops.push_back(op);
  return true;
}

bool sdlk_keep_text(int32_t font, int32_t x, int32_t y, uint32_t colour, const char* text, uint32_t edge) {
  if (!fl.keeping) {
    fl.drawn = false;
    return false;
  }
  Op op(Op::Text);
  op.x1 = x, op.y1 = y, op.colour = colour, op.edge = edge, op.font = font, op.text = text ? text : "";
  fl.ops.push_back(op);
  return true;
}

void sdlk_draw_kept(bool more_drawing) {
  if (!fl.keeping) {
    if (more_drawing) fl.drawn = false;
    return;
  }
  fl.keeping = false;
  fl.drawn = !more_drawing;  // after a read alone the picture is still the list's
  draw_ops();
  sdlk_draw_text_run();  // what follows may draw elsewhere (the scaled scene) before anything draws the run
}

bool sdlk_present_kept() {
  if (fl.keeping && fl.shown_valid && fl.ops == fl.shown) {
    fl.keeping = false;
    fl.unchanged++;
    return true;  // the same picture as on show
  }
  const bool whole_list = fl.keeping || fl.drawn;  // the frame was 2D from its clear on
  sdlk_draw_kept(false);
  fl.shown_valid = whole_list;
  if (whole_list) fl.shown = fl.ops;
  fl.drawn = false;
  return false;
}

void sdlk_forget_shown() { fl.shown_valid = false; }

int64_t sdlk_frames_unchanged() { return fl.unchanged; }
