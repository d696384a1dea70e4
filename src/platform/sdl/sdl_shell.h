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
