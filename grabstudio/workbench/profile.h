// The application's settings profile as the workbench reads and writes it:
// integers and texts under a section and a key.
#pragma once

#include <string>

namespace grabstudio {

class Profile {
 public:
  virtual ~Profile() = default;
  virtual int GetInt(const std::string& section, const std::string& key, int defaultValue) = 0;
  virtual bool WriteInt(const std::string& section, const std::string& key, int value) = 0;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) = 0;
  virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
};

}  // namespace grabstudio
