// The command-description dictionary: per camera type (and for some types
// per model) the readable text of each command key or whole command, in
// English or Chinese. The rows are data (command_dictionary.cpp).
#pragma once

#include <map>
#include <string>

namespace sensorpanel {

// Fills map with the entries of a camera type and model in a language
// (0 Chinese, 1 English); another language leaves it empty.
void BuildCommandDictionary(int cameraType, const std::string& model, int language,
                            std::map<std::string, std::string>* map);

// "3-10,31-61" holds type.
bool TypeListHolds(const char* list, int type);

}  // namespace sensorpanel
