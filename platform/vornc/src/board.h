// Cameras behind the CoaXPress and 10-GigE Vision boards of the board
// library, which is loaded at run time where its installation key names it.
// A link whose camera status reports a camera is one device; its open
// block (board index, link, no further links) is its device record. Its
// images come through the board, and its control channel is the board's own,
// so the device has no stream; its features are those its camera keeps a
// description of in its memory, which a CoaXPress board shows.
#pragma once

#include <arv.h>

#include <vector>

#include "vornc/vornc.h"

namespace vornc::board {

enum class Family { CoaXPress, GigEVision };

struct Found {
  Family family;
  ZUN_BOARD_DEVICE_INFO info;  // word 0 board index, word 1 link, word 2 further links (0)
};

// Opens every link of every such board once, in board order, and lists the
// links with a camera; nothing when the library is missing. A board that
// another user holds open is left out.
std::vector<Found> Scan();

// The device of a listed camera: the features its camera describes in its
// memory (CoaXPress), else an empty feature description.
ArvDevice* Open(Family family, const ZUN_BOARD_DEVICE_INFO& info, ZUN_STATUS* status);

}  // namespace vornc::board
