// One board parameter of a board model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Grabcore.h>

// Parameter kinds.
enum ZunBoardParamType : int32_t {
  kParamInteger = 0,
  kParamInteger2 = 1,  // treated exactly as kParamInteger
  kParamBool = 2,
  kParamEnum = 3,
  kParamEnumButton = 4,
  kParamCommand = 5,
  kParamText = 6,
};

// One record of a board model: kind and names are fixed at construction, while the model writes
// the remaining fields directly. For an enumeration, value is a position in itemTexts and not the
// number the board uses; rawValue() and setFromRaw() convert between the two.
class ZunBoardParam {
 public:
  ZunBoardParam(int32_t type, std::string displayName, std::string name, std::string category)
      : type_(type), displayName_(std::move(displayName)), category_(std::move(category)), name_(std::move(name)) {}

  int32_t type() const { return type_; }
  const char* displayName() const { return displayName_.c_str(); }
  const char* category() const { return category_.c_str(); }
  const char* name() const { return name_.c_str(); }
  uint8_t accessMode() const { return access; }
  uint8_t hasMinimum() const { return hasMin; }
  uint8_t hasMaximum() const { return hasMax; }
  int32_t minimum() const { return min; }
  int32_t maximum() const { return max; }
  int32_t increment() const { return inc; }
  int32_t id() const { return paramId; }
  int32_t visibility() const { return visible; }
  std::vector<std::string> items() const { return itemTexts; }
  size_t itemCount() const { return itemTexts.size(); }

  // The value to send to the board: the item value at the chosen position of
  // an enumeration that has item values, else the value itself.
  int32_t rawValue() const {
    // The unsigned cast makes a negative position fail the size test, so -1 is returned as it
    // stands. With the item values 8, 10, 12, position 2 gives 12.
    if ((type_ == kParamEnum || type_ == kParamEnumButton) && static_cast<uint32_t>(value) < itemValues.size())
      return itemValues[value];
    return value;
  }

  // Stores a value read from the board.
  void setFromRaw(int32_t raw) {
    // This list depends on the value just read, so it must be rebuilt before the search below: raw
    // 0 leaves it empty and value becomes -1, raw 3 gives position 2, "GBRG".
    if (paramId == static_cast<int32_t>(VRN_BAYER_PATTERN)) {
      clearItems();
      if (raw != 0) addBayerItems();
    }
    if (type_ == kParamEnum || type_ == kParamEnumButton) {
      if (itemTexts.empty()) {
        value = -1;
      } else if (itemValues.empty()) {
        value = raw;
      } else {
        // A raw value that no item has selects position 0. Where two items share a value, the
        // first one wins.
        value = 0;
        for (size_t i = 0; i < itemValues.size(); ++i)
          if (itemValues[i] == raw) {
            value = static_cast<int32_t>(i);
            break;
          }
      }
    } else {
      value = raw;
    }
  }

  // Give either each item of a record a value or none: itemValues is indexed by the same position
  // as itemTexts, and a mixture would shift the two against each other.
  void addItem(std::string text, bool withValue, int32_t itemValue) {
    itemTexts.push_back(std::move(text));
    if (withValue) itemValues.push_back(itemValue);
  }
  void clearItems() {
    itemTexts.clear();
    itemValues.clear();
  }
  void addBayerItems() {
    addItem("BGGR", true, 1);
    addItem("RGGB", true, 2);
    addItem("GBRG", true, 3);
    addItem("GRBG", true, 4);
  }

  // Written directly by the models that build the records.
  uint8_t deferMapping = 0;
  // -1 means that nothing is chosen or that no read has succeeded yet.
  int32_t value = -1;
  uint8_t access = 1;
  uint8_t hasMin = 1;
  uint8_t hasMax = 1;
  uint8_t readBack = 0;
  int32_t min = 0;
  int32_t max = 0x7FFFFFFF;
  int32_t inc = 1;
  int32_t paramId = 0;
  int32_t visible = 1;
  std::vector<std::string> itemTexts;
  std::vector<int32_t> itemValues;

 private:
  int32_t type_;
  std::string displayName_;
  std::string category_;
  std::string name_;
};
