#pragma once

// Whether a game started for a test draws its picture. A test that reads
// only the game's log (its trace and clock lines) starts it without one:
// the software renderer (Mesa's llvmpipe) then takes every GL call as
// before but fills no pixel, which is most of a frame's cost; the game's
// own work is the same. The window then shows nothing worth reading, and
// CabinetInput refuses to read it (a test that reads pixels starts its
// game with kDrawn). CABINET_SNAPSHOT_DIR or LEG_SNAPSHOT set (pictures
// saved for a person to look at) draws every game's picture.
#include <string>
#include <vector>

namespace testkit {

enum class Picture { kDrawn, kUnread };

// kDrawn when a snapshot variable asks for pictures, else `asked`.
Picture PictureInForce(Picture asked);
// The environment entries (ChildProcess::Start's `env`) that start a game
// with PictureInForce(picture).
std::vector<std::string> PictureEnv(Picture picture);

}  // namespace testkit
