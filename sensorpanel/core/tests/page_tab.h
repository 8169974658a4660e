// The tab of the open camera that shows a page class, picked as the user
// picks it: each tab in turn until its page is the one asked for.
#pragma once

#include <map>
#include <string>

#include "screen_session.h"

namespace sensorpanel::test {

// The index of that tab, now selected; the tab count when no tab shows it.
inline int SelectPageTab(screen::Session& session, const std::string& pageClass) {
  std::map<std::string, std::string> lines;
  const int tabs = session.Ask("tabs", &lines)["tabcount"].at(0);
  int tab = 0;
  for (; tab < tabs; ++tab) {
    session.Ask("select " + std::to_string(tab));
    session.Ask("tabs", &lines);
    if (lines["page"] == pageClass) break;
  }
  return tab;
}

}  // namespace sensorpanel::test
