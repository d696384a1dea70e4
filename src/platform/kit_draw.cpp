// The kit's drawing calls that every kit shares: printf-style text, formatted, then drawn through the plain text calls.
#include <cstdarg>
#include <cstdio>
#include "platform/kit_draw.h"

void kit_draw_format(int32_t x, int32_t y, uint32_t colour, KitFont font, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  kit_draw_text(x, y, colour, font, text, 0x000000);
}

void kit_draw_format_default(int32_t x, int32_t y, uint32_t colour, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  kit_draw_text_default(x, y, colour, text);
}
