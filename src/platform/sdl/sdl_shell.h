// Between the SDL kit's own window, input, drawing and text files (other kit files use sdl_internal.h).
#pragma once
#include <SDL.h>

#include <cstdint>

// Window events and input: every pending SDL event goes through here (kit_pump_messages and kit_read_keyboard).
void sdlk_process_events();
// Input side of start-up and end: opens the joypads found now, forgets the keyboard; closes the pads.
void sdlk_input_start();
void sdlk_input_stop();
// One event for the keyboard table and the joypads.
void sdlk_input_event(const SDL_Event& event);
// Presents made since kit_init; the text cache ages its strings by it.
int64_t sdlk_frames_presented();
// Camera and clip range back to the kit's defaults (kit_select_back_buffer and kit_init).
void sdlk_reset_camera();
// The text file's own start and end (TTF_Init / fonts and cached strings released).
void sdlk_text_start();
void sdlk_text_stop();
// The X connection's watch (sdl_x11.cpp): kit_init starts it on the new window (a no-op on other video drivers);
// every SDL event passes through sdlk_x11_event; sdlk_x11_window_gone is true once the window was destroyed by
// another client or the connection to the X server was lost, and the message pump then ends the game.
void sdlk_x11_watch(SDL_Window* window);
void sdlk_x11_event(const SDL_Event& event);
bool sdlk_x11_window_gone();
// True when the watched window is on an X server with no window manager to honour a full-screen request (a bare
// server, such as Xvfb): the kit then covers the screen with the window itself.
bool sdlk_x11_no_window_manager();
// kit_end, after the window is destroyed and before SDL ends: takes in the errors still due about it, then stops.
void sdlk_x11_unwatch();
