// The test process's application, with Netassign's pictures and font.
#pragma once

#include "qt_app.h"

#include "MainWindow.h"

class NetassignApp : public QtApplication {
 public:
  void SetUp() override {
    QtApplication::SetUp();
    registerNetassignResources();
  }
};
