// The parameter tables of the board models as data: rows grouped by
// category, each row and item with a condition that the model decides when
// it builds the table (ZunFrameGrabber::buildTable).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace boardtable {

constexpr int kMaxInt = 2147483647;
constexpr int kMinInt = -2147483647 - 1;

// Condition codes: kAlways holds on every board, kNever on none; each model
// numbers its own conditions from 1.
constexpr int kAlways = 0;
constexpr int kNever = -1;

struct Item {
  const char* text;
  int value = -1;  // -1: the list has no item values
  int cond = kAlways;
};

enum RowFlag : uint8_t { kReadBack = 1, kDeferred = 2 };

struct Row {
  const char* displayName;
  const char* name;
  uint32_t id;
  int type;
  std::vector<Item> items;
  int min = 0;
  int max = kMaxInt;
  int cond = kAlways;        // the row exists when this holds
  int readOnlyIf = kNever;   // the row is created read-only when this holds
  int inc = 1;
  uint8_t flags = 0;         // RowFlag bits
};

// A row named by its parameter id: ROW("Scan Type", VRN_SCAN_TYPE, kParamEnum, {{"Linear"}, {"Area"}}).
#define BOARD_ROW(display, id, type, ...) boardtable::Row{display, #id, id, type, __VA_ARGS__}

struct Category {
  const char* name;
  std::vector<Row> rows;
};

// Item lists that several boards share.
inline const std::vector<Item> kScanTypes = {{"Linear"}, {"Area"}};
inline const std::vector<Item> kDataFormats = {{"8-bit", 8}, {"10-bit", 10}, {"12-bit", 12}, {"14-bit", 14},
                                               {"16-bit", 16}};
// "Monochrome" and "Bayer" both send 0: the Bayer pattern tells them apart.
inline const std::vector<Item> kImageTypes = {{"Monochrome", 0}, {"Bayer", 0}, {"RGB", 1},
                                              {"RGBC", 2},       {"BGR", 3},   {"BGRC", 4}};
inline const std::vector<Item> kBayerPatterns = {{"BGGR", 1}, {"RGGB", 2}, {"GBRG", 3}, {"GRBG", 4}};
inline const std::vector<Item> kInputTriggerModes = {{"Edge Sensitive"}, {"Level Sensitive"}};
inline const std::vector<Item> kEdges = {{"Rising"}, {"Falling"}};
inline const std::vector<Item> kHighLow = {{"High"}, {"Low"}};
inline const std::vector<Item> kSameOpposite = {{"Same to Source"}, {"Opposite to Source"}};
inline const std::vector<Item> kMultiplyFactors = {{"1"}, {"2"}, {"4"}, {"8"}, {"16"}, {"32"}};
inline const std::vector<Item> kOutputSources = {{"Internal Trigger"},    {"General Input1"},      {"General Input2"},
                                                 {"Shaft Encoder1"},      {"Integration Signal1"}, {"Integration Signal2"},
                                                 {"Strobe Signal1"},      {"Not Use"}};

// The tap lists of the Camera Link family by image type group: 0 monochrome
// or Bayer, 1 RGB or BGR, 2 RGBC or BGRC; -1 for no image type.
int TypeGroup(int imageType);
extern const std::vector<std::pair<const char*, int>> kTapNumbers[3];
// Arrangement texts by group and tap number position; their item values
// count from 1 in list order.
extern const std::vector<std::vector<const char*>> kArrangements[3];

}  // namespace boardtable
