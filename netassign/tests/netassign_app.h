// The test process's application, with Netassign's pictures and font, on a
// loopback interface of its own where the process may have one.
#pragma once

#include "private_loopback.h"
#include "qt_app.h"

#include "MainWindow.h"

template <class Base = QtApplication>
class NetassignApp : public Base {
 public:
  void SetUp() override {
    usePrivateLoopback();
    Base::SetUp();
    registerNetassignResources();
  }
};
