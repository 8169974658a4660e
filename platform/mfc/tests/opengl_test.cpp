// An OpenGL child window in a real X server with Mesa's software renderer:
// pixel format, context and font lists made at creation, then a paint that
// draws pixels with glDrawPixels, an immediate-mode line and bitmap-font text.
#include <mfc/mfc.h>
#include <mfc/opengl.h>

#include <gtest/gtest.h>

#include "screen_session.h"

#include <QDir>
#include <QImage>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using namespace mfc;

// The X server of this test process, started before the application object.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    xvfb_ = std::make_unique<screen::Child>();
    display_ = screen::StartXServer(*xvfb_, {}, "640x480x24");
    ASSERT_FALSE(display_.empty());
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    EnsureApplication();
  }
  void TearDown() override { xvfb_.reset(); }
  QImage Shot(const std::string& path) {
    std::string cmd = "import -display " + display_ + " -window root " + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return QImage(QString::fromStdString(path));
  }
 private:
  std::unique_ptr<screen::Child> xvfb_;
  std::string display_;
};
XServer* g_server = static_cast<XServer*>(::testing::AddGlobalTestEnvironment(new XServer));

constexpr int kW = 300, kH = 200;

// A window drawn the way the image windows draw: all in normalised device
// coordinates with identity matrices.
class GlWnd : public CWnd {
 public:
  CClientDC* dc = nullptr;
  HGLRC rc = nullptr;
  GLuint font = 0;
  int paints = 0;
  bool created = false;

  afx_msg int OnCreate(CREATESTRUCT*) {
    dc = new CClientDC(this);
    PIXELFORMATDESCRIPTOR pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(dc->GetSafeHdc(), &pfd);
    if (!format || !SetPixelFormat(dc->GetSafeHdc(), format, &pfd)) return -1;
    rc = wglCreateContext(dc->GetSafeHdc());
    if (!rc || !wglMakeCurrent(dc->GetSafeHdc(), rc)) return -1;
    font = glGenLists(256);
    if (!font || !wglUseFontBitmaps(dc->GetSafeHdc(), 0, 255, font)) return -1;
    created = true;
    return 0;
  }
  afx_msg void OnPaint() {
    CPaintDC paint(this);
    ++paints;
    if (wglGetCurrentDC() != dc->GetSafeHdc()) wglMakeCurrent(dc->GetSafeHdc(), rc);
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The canvas: bottom row first, BGR; left half green, right half blue-grey.
    std::vector<unsigned char> bgr(kW * kH * 3);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        unsigned char* p = &bgr[(y * kW + x) * 3];
        if (x < kW / 2) { p[0] = 0; p[1] = 200; p[2] = 0; }
        else { p[0] = 160; p[1] = 80; p[2] = 40; }
      }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos3f(-1, -1, -1);
    glDrawPixels(kW, kH, GL_BGR, GL_UNSIGNED_BYTE, bgr.data());
    // A red marker line across the middle.
    glColor3f(1, 0, 0);
    glBegin(GL_LINES);
    glVertex2f(-1, 0);
    glVertex2f(1, 0);
    glEnd();
    // White text near the top-left corner.
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIST_BIT);
    glColor3f(1, 1, 1);
    glRasterPos2f(-0.9f, 0.8f);
    glListBase(font);
    const char* text = "12.50 um";
    glCallLists(static_cast<GLsizei>(strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
    glFlush();
    SwapBuffers(dc->GetSafeHdc());
  }
  afx_msg void OnDestroy() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc);
    delete dc;
    dc = nullptr;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(GlWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(OpenGLWindow, DrawsPixelsLinesAndBitmapFontText) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "gl", WS_POPUP | WS_VISIBLE, CRect(40, 40, 360, 280), nullptr, 0));
  GlWnd gl;
  ASSERT_TRUE(gl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 20, 10 + kW, 20 + kH), &top, 0x40001));
  ASSERT_TRUE(gl.created);
  EXPECT_EQ(GetPixelFormat(gl.dc->GetSafeHdc()), 1);
  QImage shot;
  const char* bin = std::getenv("VORN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  QString dir = QString(bin) + "/screenshots/mfc";
  QDir().mkpath(dir);
  std::string path = (dir + "/opengl.png").toStdString();
  // The window system draws asynchronously: wait for the paint to reach the screen.
  int ox = 40 + 10, oy = 40 + 20;
  for (int i = 0; i < 50; ++i) {
    PumpMessages();
    shot = g_server->Shot(path);
    if (!shot.isNull() && (shot.pixel(ox + 20, oy + kH - 20) & 0xFFFFFF) == 0x00C800) break;
    usleep(100000);
  }
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(gl.paints, 0);
  auto at = [&](int x, int y) { return shot.pixel(ox + x, oy + y) & 0xFFFFFF; };
  EXPECT_EQ(at(20, kH - 20), 0x00C800u);            // glDrawPixels, left half
  EXPECT_EQ(at(kW - 20, kH - 20), 0x2850A0u);       // right half, BGR order kept
  EXPECT_EQ(at(kW / 4, kH / 2) & 0xFF0000, 0xFF0000u);  // the red line
  int white = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) white += at(x, y) == 0xFFFFFFu;
  EXPECT_GT(white, 40);  // the glyphs of "12.50 um"
  gl.DestroyWindow();
  top.DestroyWindow();
}

TEST(OpenGLWindow, RefusesFormatsAndContextsItCannotServe) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "plain", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  CClientDC dc(&top);
  PIXELFORMATDESCRIPTOR pfd;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_GDI;  // no OpenGL asked for
  EXPECT_EQ(ChoosePixelFormat(dc.GetSafeHdc(), &pfd), 0);
  pfd.dwFlags |= PFD_SUPPORT_OPENGL;
  EXPECT_EQ(ChoosePixelFormat(dc.GetSafeHdc(), &pfd), 1);
  EXPECT_EQ(wglCreateContext(dc.GetSafeHdc()), nullptr);  // no pixel format set yet
  EXPECT_FALSE(SetPixelFormat(dc.GetSafeHdc(), 2, &pfd));
  ASSERT_TRUE(SetPixelFormat(dc.GetSafeHdc(), 1, &pfd));
  HGLRC rc = wglCreateContext(dc.GetSafeHdc());
  ASSERT_NE(rc, nullptr);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  CClientDC otherDc(&other);
  EXPECT_FALSE(wglMakeCurrent(otherDc.GetSafeHdc(), rc));  // a context belongs to its window
  EXPECT_TRUE(wglMakeCurrent(dc.GetSafeHdc(), rc));
  EXPECT_EQ(wglGetCurrentContext(), rc);
  EXPECT_TRUE(wglDeleteContext(rc));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

}  // namespace
