// One battle frame, top to bottom: the frame's requests by play mode, the rules' step, the picture.
#pragma once

#include "base/request.h"

// The frame's requests: both sides' live controls in a versus match (the computer's requests for a side it plays), the replay file's next byte in a replay or a
// demonstration; and whether the battle is left (R, or in playback a live jab or Enter).
BattleRequests battle_requests();
// The battle stepped as the game plays it: the rules' step (step_battle), then what it leaves to the world outside the
// rules: a versus match's byte to its replay file, and when the step left the battle, close_battle.
void play_battle_step(const BattleRequests& requests);
// Works out the requests once, steps the battle with them, then clears the screen and draws the battle.
void run_battle_frame();
