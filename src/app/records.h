// The inventory of the program-wide records: one call that puts every one of them back as it is at start-up.
//
// The records and their owners (each has its reset beside it):
//   settings                 base/settings     read once at start-up
//   frame_counter            base/frame_counter
//   input                    base/input        the frame's keyboard and joypads
//   fonts                    base/fonts
//   frame_clock              app/frame_clock   pacing and the frame-rate measurement
//   scene, idle_frames       match/title
//   match                    match/match       the rounds            } the rules: saved, restored and hashed
//   boxers                   boxer/boxer       both boxers           } together by match/snapshot
//   replay_byte, replay_file replay/replay     (replay_byte only)    }
//   input_history            replay/history
//   camera_shot              match/camera_shot what the rules drive on screen: stepped with the rules and
//   boxer_models             boxer/boxer_model saved beside them
//   effect_sheets            view/effects
//   sound_bank               audio/sound_bank
//   music_list, generator    audio/music
//   opponents                match/opponent_state the computer players and their own generators
//   netplay                  app/netplay       the network match
//   training                 app/training      the training battle, its dummy and its rewind
#pragma once

// Every record except the settings, in the order above.
void reset_play_records();
// Every record: the settings, then reset_play_records.
void reset_records();
