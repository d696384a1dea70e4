// The game's four outlined fonts.
#include "base/fonts.h"

#include "platform/kit_draw.h"

// Holds four handles to one face, NO_FONT until create_fonts runs; reset_fonts only forgets the
// handles and makes no release call.
FontSet fonts = {NO_FONT, NO_FONT, NO_FONT, NO_FONT};

void create_fonts() {
  fonts.font16 = kit_create_font(FONT_FACE, 16, 1, 1);
  fonts.font20 = kit_create_font(FONT_FACE, 20, 1, 2);
  fonts.font40 = kit_create_font(FONT_FACE, 40, 1, 2);
  fonts.font80 = kit_create_font(FONT_FACE, 80, 1, 4);
}

void reset_fonts() { fonts = FontSet{NO_FONT, NO_FONT, NO_FONT, NO_FONT}; }
