// The game's four outlined fonts, made from its own TrueType face.
#pragma once
#include "platform/kit_handles.h"

// The four outlined fonts of the face "FAMania"; -1 where creation failed.
struct FontSet {
  KitFont font16;  // size 16, outline 1: the REVERSAL and CRITICAL notices
  KitFont font20;  // size 20, outline 2: version text, stars, time-up shares, input history
  KitFont font40;  // size 40, outline 2: title lines, round timer, replay labels
  KitFont font80;  // size 80, outline 4: round announcements and results
};
extern FontSet fonts;

inline constexpr const char* FONT_PATH = "font/FAMania/FAMania2.6.TTF";
inline constexpr const char* FONT_FACE = "FAMania";

// Creates the four fonts.
void create_fonts();
// Every font -1, as before creation (the kit releases fonts when it ends).
void reset_fonts();
