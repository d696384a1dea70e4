// Placeholder for the match flow until it is written; deleted by the files that replace it.
#include "match/title.h"
#include "match/match.h"
int32_t scene;
int32_t idle_frames;
MatchState match;
void run_title_frame() {}
void start_match(int32_t) {}
void update_match() {}
void judge_round() {}
void next_round() {}
void return_to_title() {}
