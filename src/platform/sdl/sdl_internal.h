// Shared inside the SDL kit: the window and GL context, the camera matrices, shader building and clean-up hooks.
//
// Every frame is drawn into the kit's own 800 by 600 frame target (colour and depth; or a tool's own target of that
// size, sdlk_draw_frames_into), which stays bound while the game draws; kit_present shows it scaled to the window. A
// drawing function sets all the GL state it needs (program, vertex array, textures, depth test and depth writes,
// blending, culling) and may leave any of it behind, except the framebuffer binding and viewport: a file that binds
// another framebuffer calls sdlk_bind_frame_target after.
// 2D drawing (rectangles, text) runs without the depth test; 3D drawing (lines, billboards, models) uses it.
#pragma once
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <glm/glm.hpp>

#include "platform/sdl/sdl_tools.h"  // what the tools may use too: the drawing area, reading pixels back

// True between a successful kit_init and kit_end: the window exists and its GL 3.3 core context is current.
bool sdlk_gl_ready();
// The game's window; null when the kit is not up.
SDL_Window* sdlk_window();

// The view matrix of the last kit_set_camera (left-handed look-at, up +Y); kit_select_back_buffer resets it.
const glm::mat4& sdlk_view();
// The projection: left-handed perspective, depth -1..1, vertical field of view 60 degrees, aspect 800:600, near and
// far from the last kit_set_clip_range.
const glm::mat4& sdlk_projection();
// Screen pixels (origin top-left, y down, 800 by 600) to clip space; z passes through. For 2D drawing.
glm::mat4 sdlk_screen_projection();
// The flag of the last kit_set_lighting (false: models are drawn without light calculation).
bool sdlk_lighting();
// A colour 0xRRGGBB as three floats 0..1.
glm::vec3 sdlk_rgb(uint32_t colour);

// Compiles and links a program from vertex and fragment source (GLSL 330 core). On failure prints the log with
// `name` to stderr and answers 0. Needs the GL context.
GLuint sdlk_compile_program(const char* name, const char* vertex_src, const char* fragment_src);
// A texture drawn over the whole target (sampler `u_scene`, the share `u_size` of it in use).
extern const char* const SDLK_COPY_VS;
extern const char* const SDLK_COPY_FS;
// A 2D RGBA8 texture from any surface (rows top-down: v = 0 is the top row), linear filtering, clamped edges.
// 0 on failure or without the GL context.
GLuint sdlk_upload_texture(SDL_Surface* surface);

// Registers a function that releases a file's GL objects and other kit objects; kit_end calls every registered
// function once, the last registered first, while the GL context is still current. Registering the same function
// again keeps one entry. A file registers when it first creates something, so nothing runs before main.
void sdlk_on_end(void (*release)());

// Binds the frame target and sets the viewport to it (the scene target while 3D drawing goes there).
void sdlk_bind_frame_target();
// Frames are drawn into `fbo` (a framebuffer of the frame target's size with colour and depth) from now on, in place
// of the kit's own frame target; 0 goes back to the kit's own. For a tool that keeps frames back (sdl_readback.cpp).
void sdlk_draw_frames_into(GLuint fbo);
// The frame target's size in pixels.
glm::ivec2 sdlk_frame_size();
// The frame target keeps its bytes in B, G, R, A order (as windows do); reads take them so, the fast way, and turn
// each row into R, G, B, A with this.
void sdlk_bgra_to_rgba(const uint8_t* bgra, int32_t pixels, uint8_t* rgba);

// The list of a 2D frame (sdl_frame_list.cpp). kit_clear_screen, kit_fill_rect and the text calls offer their call
// to the list first (true: kept, draw nothing now); sdlk_draw_kept draws what is kept and stops keeping for the rest
// of the frame (every other drawing calls it first with true, every read with false); kit_present calls sdlk_present_kept, true when
// the frame's picture is the one already on show (nothing to draw or show). sdlk_forget_shown: the window lost its
// picture (exposed, resized).
bool sdlk_keep_clear();
bool sdlk_keep_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
bool sdlk_keep_text(int32_t font, int32_t x, int32_t y, uint32_t colour, const char* text, uint32_t edge);
void sdlk_draw_kept(bool more_drawing);  // true: other drawing follows (the picture is more than the list)
bool sdlk_present_kept();
void sdlk_forget_shown();
int64_t sdlk_frames_unchanged();  // frames presented so far without drawing (for tests and benchmarks)
// The drawing behind those calls: clear, a filled rectangle, text in a font (-1: the default font, no outline).
void sdlk_draw_clear();
void sdlk_draw_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void sdlk_draw_text(int32_t font, int32_t x, int32_t y, uint32_t colour, const char* text, uint32_t edge);
// Text is kept as a run of strings while it comes one string after another (sdl_text.cpp) and drawn in one call by
// sdlk_draw_text_run, which sdlk_draw_lines calls first (so whatever draws the line batch draws the run before it)
// and the frame list after drawing its calls. sdlk_text_textures: the textures text holds now; sdlk_text_renders: the
// strings rendered into images since the kit started (both for tests).
void sdlk_draw_text_run();
int32_t sdlk_text_textures();
uint64_t sdlk_text_renders();

// 3D lines are kept in a batch while they come one after another (sdl_draw.cpp); sdlk_draw_lines draws it. The
// beginnings of 2D and 3D drawing, clears (kit_clear_screen's too) and sdlk_scene_finish (before every read and
// present) call it first.
void sdlk_draw_lines();

// The scene scale (sdl_scene.cpp). kit_clear_screen tells it of the clear and its colour; every 2D drawing calls
// sdlk_begin_2d and every 3D drawing sdlk_begin_3d before it draws (either may bind another target);
// sdlk_scene_finish brings the scene into the frame target before a read or present; kit_present reports the
// frame's busy time (wall milliseconds not spent in the kit's waits) through sdlk_scene_frame_done.
void sdlk_scene_cleared(glm::vec3 colour);  // asks for the frame's clear, carried out at the next drawing or read
void sdlk_scene_pay_clear();                 // carries out a clear asked for now (before the target changes)
bool sdlk_scene_untouched();  // cleared and nothing drawn since
void sdlk_begin_2d();
void sdlk_begin_3d();
// The same for 3D drawing that knows the screen rectangle it can colour (normalised device coordinates: left, bottom,
// right, top): the scaled scene's overlay is laid over the frame only where such drawing went.
void sdlk_begin_3d_within(const glm::vec4& ndc_box);
void sdlk_scene_finish();
void sdlk_scene_frame_done(double busy_ms);
bool sdlk_scene_bound();      // 3D drawing goes into the scene target now
void sdlk_scene_bind();       // binds the scene target with its viewport
float sdlk_scene_scale();     // the scale of the target 3D drawing goes into now (1: the frame target)
float sdlk_scene_current_scale();  // the scale the next frame's 3D drawing takes (for benchmarks and tests)
bool sdlk_scene_detail_reduced();  // models are drawn with their reduced detail (fewer triangles) now
bool sdlk_scene_edges();           // models are drawn with their edges now

// The mixer. kit_init calls sdlk_sound_open, which starts SDL's audio itself if needed; when no audio device can be
// opened every sound operation does nothing and the game runs silent. kit_end calls sdlk_sound_close (registered
// through sdlk_on_end), which frees every sound; a second close does nothing.
void sdlk_sound_open();
void sdlk_sound_close();
// A kit volume (0..255; above full, 0 and below silent) on SDL_mixer's 0..128 scale, never decreasing.
int sdlk_mixer_volume(int32_t volume);

// The pass timer (sdl_pass_times.cpp), a diagnostic switched on by KDZ_PASS_TIMES=1: sdlk_pass_start before a
// drawing call (true: count the pixels it writes) and sdlk_pass_done with its kind after it; kit_present counts the
// frame with sdlk_pass_frame. Off, each is one test of a flag and nothing reaches the GL.
bool sdlk_pass_timing();
void sdlk_pass_start(bool count_pixels);
void sdlk_pass_done(const char* kind);  // a string literal
void sdlk_pass_frame();
// Draw calls of models' materials and of text runs since the kit started (always counted: one addition each), so a
// test can see how many draws a frame of them took.
void sdlk_count_draw();
uint64_t sdlk_draw_calls();
