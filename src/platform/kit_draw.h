// The kit's drawing: screen clearing, rectangles, text and fonts, the 3D camera, lines, images and billboards.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"

struct KitVec3 {
  float x, y, z;  // world coordinates: left-handed, +Y up
};

// ---- 2D (screen: 800 by 600, origin top-left, y down; colours 0xRRGGBB) ----

// Clears the back buffer (colour and depth).
void kit_clear_screen();
// A filled rectangle from (x1, y1) to (x2, y2); the far edge is not included.
void kit_fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// Makes the back buffer visible.
void kit_present();
// The internal resolution of the 3D drawing, in percent of the screen: 50 to 100 fixes it (a lower 3D picture is
// scaled up; 2D drawing and text stay at full resolution); 0 or less lets the kit choose it between 50 and 100 from
// how long frames take. Values between 1 and 49 give 50, above 100 give 100. Before any call: 100.
void kit_set_scene_scale(int32_t percent);

// ---- fonts and text ----

// Makes the TrueType file usable by this process only, under the face name(s) it holds. > 0 on success, 0 or less
// on failure. A face name that begins the file's name also finds it ("FAMania" for ".../FAMania2.6.TTF"), so a font
// of another family placed under the game's file name serves as the game's face.
int32_t kit_add_private_font(const char* path);
// Removes a registration made by kit_add_private_font with the same path. Non-zero on success, 0 on failure.
int32_t kit_remove_private_font(const char* path);
// An outlined, not antialiased, not italic font of the face (a registered face name), pixel size, thickness and
// outline width. A handle, or -1. A face that is not registered falls back to the kit's default face.
KitFont kit_create_font(const char* face, int32_t size, int32_t thickness, int32_t outline);
// Text (UTF-8) with its top-left corner at (x, y), in `colour` over an outline in `edge_colour`. Font -1: nothing.
void kit_draw_text(int32_t x, int32_t y, uint32_t colour, KitFont font, const char* text, uint32_t edge_colour);
// The same after printf-style formatting; the edge colour is 0x000000.
void kit_draw_format(int32_t x, int32_t y, uint32_t colour, KitFont font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Text in the kit's default font (no outline), after printf-style formatting.
void kit_draw_format_default(int32_t x, int32_t y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The unformatted form of kit_draw_format_default; the two formatting calls above end here.
void kit_draw_text_default(int32_t x, int32_t y, uint32_t colour, const char* text);

// ---- 3D ----

// The camera from an eye point to a target point, up direction +Y. Left-handed view, vertical field of view 60
// degrees, aspect 800:600.
void kit_set_camera(KitVec3 eye, KitVec3 target);
// Geometry nearer than `near_z` or farther than `far_z` is not drawn.
void kit_set_clip_range(float near_z, float far_z);
// A line between two world points in a colour, through the current camera, depth-tested.
void kit_draw_line3d(KitVec3 from, KitVec3 to, uint32_t colour);

// ---- images ----

// Loads an image file cut into `total` equal images of width x height, `across` per row and `down` rows, writing
// one handle per image into `handles` (left to right, then top to bottom). `for_3d` 1: usable as billboards.
// 0 on success, -1 on failure (every entry of `handles` is then left as it was).
int32_t kit_load_divided_image(const char* path, int32_t total, int32_t across, int32_t down, int32_t width,
                               int32_t height, KitImage* handles, int32_t for_3d);
// Releases one image handle.
void kit_delete_image(KitImage image);
// A camera-facing square image centred at `centre`, with the image point (cx, cy) (fractions of its width and
// height) on that centre, `size` world units wide (height by the image's proportions), turned by `angle` radians.
// `transparent` 1: the image's alpha is honoured. `mirror` 1: flipped left to right.
void kit_draw_billboard(KitVec3 centre, float cx, float cy, float size, float angle, KitImage image,
                        int32_t transparent, int32_t mirror);
