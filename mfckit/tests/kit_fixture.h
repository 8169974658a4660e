// Shared set-up of the kit tests: an application object with a DPI scale, the
// kit's resources, a caption font and a plain test dialog template.
#pragma once

#include <mfckit/BaseDialogEx.h>
#include <mfckit/BaseMessageBox.h>
#include <mfckit/resources.h>

#include <gtest/gtest.h>

class TestApp : public CWinApp, public IDpiScaleSource {
 public:
  double GetDpiScale() const override { return scale; }
  double scale = 1.0;
};
inline TestApp theApp;

inline constexpr UINT kTestDialog = 900;

// Sets the scale, resets the kit metrics and opens a dialog sized to a known
// window rectangle.
class KitTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    EnsureApplication();
    SetScreenDpi(static_cast<int>(96 * Scale()));
    theApp.scale = Scale();
    ResetKitMetrics();
    UseKitResources(KitResources(
#ifdef MFCKIT_WORKBENCH
        kWorkbenchKit
#else
        kSensorpanelKit
#endif
        ));
    g_fontCaption.DeleteObject();
    g_fontCaption.CreatePointFont(90, "MS Shell Dlg");
    DialogTemplate t;
    t.cx = 200;
    t.cy = 120;
    t.controls = {{ControlKind::Button, "OK", IDOK, 140, 100, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON}};
    RegisterDialog(kTestDialog, t);
  }
  void TearDown() override {
    theApp.m_pMainWnd = nullptr;
    SetScreenDpi(0);
  }
  virtual double Scale() const { return GetParam(); }
  int S(int v) const { return static_cast<int>(v * Scale()); }  // a 96-dpi size at the test's scale
};
