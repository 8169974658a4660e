// The rows of the settings dialogs built from a description: group boxes of
// rows of labels, check and radio buttons, spin boxes, combo boxes and
// folder lines, each with its object name, fixed width and range.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QVBoxLayout;
class QWidget;

struct FormItem {
  const char* kind;  // "label", "check", "radio", "spin", "dspin", "combo", "folder", "gap"
  const char* name;
  const char* text;
  int width = 0;     // 0: natural
  double min = 0, max = 0;
};
struct FormGroup {
  const char* name;
  const char* title;
  std::vector<std::vector<FormItem>> rows;
};

// Adds the groups to `column` of `form`; texts pass through `translate`.
void buildFormGroups(QWidget* form, QVBoxLayout* column, const std::vector<FormGroup>& groups,
                     const std::function<QString(const char*)>& translate);
