// The battle picture: floor grid, gauges, timer, stars, notices, announcements with their voices, labels.
#pragma once

// Paints one battle frame in its fixed order (camera, floor, HUD, boxers, sparks, history, announcement, label).
void draw_battle();
