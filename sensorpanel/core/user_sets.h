// The main dialog's user sets, for the pages that offer them as buttons: it
// asks where it must, sends the camera's commands, reads the listing back and
// records the set in use. A page finds it beside its page host.
#pragma once

namespace sensorpanel {

class IUserSetHost {
 public:
  virtual ~IUserSetHost() = default;
  virtual void LoadUserSet(int n) = 0;
  virtual void SaveUserSet(int n) = 0;
};

}  // namespace sensorpanel
