// Driver INF files, as far as driver installation reads them: the class of
// [Version], the models of [Manufacturer] and the service that a model's
// install section adds.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win32 {

class InfFile {
 public:
  // A Windows or host path; false when the file cannot be read.
  bool Load(const char* path);
  // Takes the file's text in place of what was loaded before.
  void Parse(const std::string& text);
  // A value with its %strings% replaced and quotes removed; "" when absent.
  std::string Value(const std::string& section, const std::string& key) const;

  struct Model {
    std::string description, install, service;
  };
  // The first model of any manufacturer that lists the hardware identifier.
  std::optional<Model> ModelFor(const std::string& hardwareId) const;

 private:
  using Lines = std::vector<std::pair<std::string, std::string>>;  // key, value
  const Lines* Section(const std::string& name) const;
  std::string Expand(std::string value) const;
  std::vector<std::pair<std::string, Lines>> sections_;
};

}  // namespace win32
