/*
 * Maps a camera's model text to its type number and sensor mode. RecognizeCameraModel walks kRows
 * from the top and asks Matches about each row, which compares either whole words or substrings;
 * the first hit ends the search. Supporting another model therefore means editing the table, with
 * attention to where the row stands.
 */
#include "model_table.h"

#include <sstream>

namespace sensorpanel {
namespace {

// In order; the first row that matches decides. Models are exact unless a row
// is "contains": then every model of the row must occur in the text.
struct Row {
  int type;
  // Tells apart rows that share a type: 49 and 50 occur with modes 0 to 3, while the other types
  // carry -1.
  int sensorMode;
  bool contains;
  const char* models;  // separated by blanks
};

// An exact row must stand above a contains row that would also accept its models: QE20KCL-76KT
// holds both QE20KCL- and KT, so it would become type 26 instead of 27 if the contains row came
// first. MenuIdForType tests the same type numbers, so renumbering a type here can change its
// menu.
constexpr Row kRows[] = {
    {1, -1, false, "QE9KCL-13KC"},
    {2, -1, false, "QE9K5CL-13KF"},
    {3, -1, false, "WQF5KCL-69KS2 WQF3KCL-69KS WQF3KCL-49KS WQF640CL-49KS2"},
    {4, -1, false, "QJ5KCL-539KM QJ5KCL-131KT4"},
    {5, -1, false, "QJ5KCL-149KC"},
    {6, -1, false, "QF6KCL-101KC"},
    {7, -1, false, "QF6KCL-269KT"},
    {8, -1, false, "QF6K5CL-101KC"},
    {9, -1, false, "QF6K5CL-269KT"},
    {10, -1, false, "QD6KCL-269KT QD6KCL-269KU"},
    {11, -1, false, "QJ6KCL-246KM"},
    {12, -1, false, "QE12KCL-123KM QE12KCLX-123KM QY12KCL-123KM"},
    {13, -1, false, "QF12KCL-49KF"},
    {14, -1, false, "QF12KCL-49KC QF12KCL-59KC"},
    {16, -1, false, "QF12KCL-49KX QF12KCL-81KX"},
    {15, -1, false, "QF12KCL-139KT"},
    {17, -1, false, "QB12KCL-139KT"},
    {18, -1, false, "QB12KCL-59KC"},
    {19, -1, false, "QJ12KCL-123KT QJ12KCL-81KT4"},
    {22, -1, false, "QJ32KCL-81KT"},
    {20, -1, false,
     "QJ12KCL-139KM QJ32KCL-83KM QJ6KCL-66KT4 QJ6KCL-89KT QJ6KCL-66KIR4 QJ6KCL-89KIR QJ6KCL-49KIR4 QJ6KCL-49KN4"},
    {21, -1, false, "QJ12KCL-59KC QJ12KCL-59KC2 QJ6KCL-79KC"},
    {24, -1, false, "QV32KCL-83KT QV32KCL-83KT4"},
    {23, -1, false, "QV32KCL-36KC QV32KCL-36KC2"},
    {25, -1, false, "QE20KCL-19KC"},
    {28, -1, false, "QE20KCL-39KC"},
    {27, -1, false, "QE20KCL-76KT"},
    {26, -1, true, "QE20KCL- KT"},
    {29, -1, false, "QE32KCL-69KM"},
    {30, -1, false, "QE32KCL-83KM"},
    {33, -1, false, "XZ47MCL-6M"},
    {34, -1, false, "XZ47M5CL-6M"},
    {36, -1, false, "WXZ47MCL-6M"},
    {35, -1, false, "WXZ47MCL-6C"},
    {37, -1, false, "WZ73MCL-21M"},
    {38, -1, false, "WZ73MCL-33C WZ73M5CL-33C"},
    {39, -1, false, "WZ73MCL-33M WZ73M5CL-33M"},
    {42, -1, false, "WZ3MCL-453C WZ7MCL-246C"},
    {43, -1, false, "WZ3MCL-453M WZ7MCL-246M"},
    {47, -1, false, "WZ8MSCL-63M"},
    {46, -1, false, "WZ8MSCL-63C"},
    {44, -1, false, "WZ8MCL-211C 8MCL-211C"},
    {45, -1, false, "WZ8MCL-211M 8MCL"},
    {32, -1, false, "WZ17MCL-96M WZ17MCL-259M"},
    {31, -1, false, "WZ17MCL-96C WZ17MCL-259C"},
    {53, -1, false, "WWZ99MCL-6M"},
    {49, 0, false, "WWZ87MCL-23C WWZ87M5CL-23C"},
    {50, 0, false, "WWZ87MCL-23M WWZ87M5CL-23M"},
    {49, 1, false, "WWZ960KCL-709C WWZ960K5CL-709C"},
    {50, 1, false, "WWZ960KCL-709M WWZ960K5CL-709M"},
    {49, 2, false, "WWZ23MCL-66C WWZ23M5CL-66C"},
    {50, 2, false, "WWZ23MCL-66M WWZ23M5CL-66M"},
    {49, 3, false, "WWZ39MCL-53C"},
    {50, 3, false, "WWZ39MCL-53M"},
    {52, -1, false, "WZ93MCL-21M"},
    {51, -1, false, "WZ93MCL-21C"},
    {55, -1, false, "WWZ170MCL-11M"},
    {54, -1, false, "WWZ170MCL-11C"},
    {56, -1, false, "WWZ213MCL-9C WWZ213M5CL-9C WOZ213MCL-9C WOZ213M5CL-9C"},
    {57, -1, false, "WWZ213MCL-9M WWZ213M5CL-9M WOZ213MCL-9M WOZ213M5CL-9M"},
    {58, -1, false, "WWZ140MCL-13C WWZ140M5CL-13C"},
    {59, -1, false, "WWZ140MCL-13M WWZ140M5CL-13M"},
    {60, -1, false, "WZ17MCXP-239C"},
    {60, -1, true, "WZ17MCXP-203C"},
    {61, -1, false, "WZ17MCXP-239M"},
    {61, -1, true, "WZ17MCXP-203M"},
    {48, -1, false, "WXZ63MCL-6M"},
};

bool Matches(const Row& row, const std::string& model) {
  std::istringstream words(row.models);
  std::string word;
  // The words of a contains row may occur anywhere and in any order. A row of this kind without
  // words would match every text, so it must name at least one.
  if (row.contains) {
    while (words >> word)
      if (model.find(word) == std::string::npos) return false;
    return true;
  }
  // Upper and lower case and every character count: QE9KCL-13KC2 does not equal QE9KCL-13KC. An
  // empty text, or one with a blank in it, equals no word, since the words are split at blanks.
  while (words >> word)
    if (word == model) return true;
  return false;
}

}  // namespace

CameraModel RecognizeCameraModel(const std::string& model) {
  for (const Row& row : kRows)
    if (Matches(row, model)) return {row.type, row.sensorMode};
  // An unknown model is no error here: the caller gets a CameraModel with its default values and
  // can tell only from its fields.
  return {};
}

}  // namespace sensorpanel
