// The serial ports of the Camera Link boards: one per board channel, in the
// channel order of the board library, each with the COM number of the virtual
// COM port that carries it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wiremaker {

struct BoardPort {
  int32_t comNumber;         // "ComUserNumber" of the channel's record
  std::string manufacturer;  // always "General"
  std::string identifier;    // "Port<COM number>"
};

inline constexpr const char kManufacturerName[] = "General";

// Number of board channels: one per board interface, a second one for a board
// whose firmware runs two channels.
uint32_t CountBoardChannels();

// The ports of channels 0 .. count - 1 that have a record with a COM number.
std::vector<BoardPort> EnumerateBoardPorts();

}  // namespace wiremaker
