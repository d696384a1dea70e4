// The boxer generator's code, built into the unit tests so that they can make the boxers in memory and on disk.
#include "../../tools/assetgen/boxers/boxers_mesh.cpp"
#include "../../tools/assetgen/boxers/boxers_motion.cpp"
#include "../../tools/assetgen/boxers/boxers_pose.cpp"
#include "../../tools/assetgen/boxers/boxers_rig.cpp"
#include "../../tools/assetgen/boxers/boxers_write.cpp"
