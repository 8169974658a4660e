// Toolbar pictures from the freedesktop icon themes installed on the machine:
// icons looked up by their standard names, and whole toolbar strips drawn from
// them at load time.
#pragma once

#include <QImage>
#include <QSize>
#include <map>
#include <string>
#include <vector>

namespace icons {

// The themes searched, in order, below every "icons" folder of the data
// folders ($XDG_DATA_DIRS, by default /usr/local/share and /usr/share).
std::vector<std::string> DefaultThemes();

// One walk over the themes' folders; afterwards icons are found by name.
class IconThemes {
 public:
  explicit IconThemes(const std::vector<std::string>& themes = DefaultThemes(),
                      const std::vector<std::string>& roots = {});
  // The first of `names` that a theme has, drawn at `size` x `size` pixels
  // (scalable pictures rendered at that size, bitmaps of the nearest size
  // scaled); a null image when no theme has any of them.
  QImage Icon(const std::vector<std::string>& names, int size) const;
  // Where the picture of `name` that Icon() would draw lies; empty when none.
  std::string PathOf(const std::string& name, int size) const;

 private:
  struct File {
    std::string path;
    int designSize;  // the size folder's pixels; 0 for scalable folders
    bool scalable;   // an SVG picture
  };
  // Per theme (in search order), the files by icon name.
  std::vector<std::map<std::string, std::vector<File>>> themes_;
};

// One toolbar button: the icon names to try, and the label drawn when none is found.
struct ToolbarButton {
  std::vector<std::string> iconNames;
  std::string label;
};

// A strip of one `tile` per button, left to right, each icon of `iconSize`
// centred on a transparent tile. A button without icon gets its label's first
// letters on a plain tile, so the strip has the buttons' count whatever is installed.
QImage ToolbarStrip(const IconThemes& themes, const std::vector<ToolbarButton>& buttons, QSize tile,
                    int iconSize);

}  // namespace icons
