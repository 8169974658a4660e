// Which settings pages each camera type shows as tabs, reloads after a
// listing, redraws timing pictures on, and hands data replies to. Pages are
// named by their page object: the class name, with "#n" for the n-th object
// of a class that several type groups own one each of.
#pragma once

#include <string>
#include <vector>

namespace sensorpanel {

struct TabPage {
  std::string title;  // English; "" for a page reachable only by index
  std::string page;   // page object
};

// Tabs of the type in order, with the model and sensor-mode choices applied.
std::vector<TabPage> TabsOfType(int type, const std::string& model, int sensorMode);
// The page the selection index shows ("" for none); also the pages without a tab.
std::string PageAtSelection(int type, int index, const std::string& model, int sensorMode);
// Pages that reload from the listing, in order.
std::vector<std::string> RefreshPages(int type);
// Pages whose captions a language switch translates, in order, and the pages
// whose language hook then runs, in order; modelFix is the page whose hook
// runs after each translated page for the model ("" for none).
struct LanguagePages {
  std::vector<std::string> translated, hooks;
  std::string modelFix;
};
LanguagePages LanguagePagesOfType(int type, const std::string& model);
// The cooler page that the temperature poll feeds for the type ("" for none).
std::string TemperaturePage(int type);
// Pages that redraw their timing picture.
std::vector<std::string> TimingPicturePages(int type);
// The page that takes a data reply of the command (upper case), or "".
// message is set to the window message that carries it.
std::string DataReceiver(const std::string& command, int type, const std::string& model, int sensorMode,
                         unsigned* message);
// Every page object of the main dialog, each once, in a stable order.
std::vector<std::string> AllPageObjects();
// The class of a page object.
std::string PageClass(const std::string& object);
// Flat-field pages whose reload takes the "opened" flag.
bool TakesOpenedFlag(const std::string& pageClass);

inline constexpr unsigned kWmBadPixelData = 1044, kWmLutData = 1054, kWmFfcData = 1064;

}  // namespace sensorpanel
