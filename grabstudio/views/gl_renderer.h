// The OpenGL state of an image window: its context on the window's client DC,
// a bitmap font for ruler texts, and the drawing of the composed canvas and
// of the vector overlays, all in normalised device coordinates.
#pragma once

#include <mfc/mfc.h>
#include <mfc/opengl.h>

#include <memory>
#include <string>

namespace cv {
class Mat;
}

namespace grabstudio {

struct BitmapFont {
  GLuint base = 0;  // first of 256 display lists, 0 when none
  bool Create(mfc::HDC dc);
  void Print(const std::string& text, bool vertical, float x, float y, float lineStep,
             const float colour[3]) const;
  void Destroy();
};

class CGLRenderer {
 public:
  CGLRenderer();
  ~CGLRenderer();
  CGLRenderer(const CGLRenderer&) = delete;
  CGLRenderer& operator=(const CGLRenderer&) = delete;

  bool Create(mfc::CWnd* window);
  bool SetupPixelFormat();
  void MakeCurrent();
  void DrawCanvas(const cv::Mat* image);
  void DrawMarker(int x, int y, const mfc::CRect& client);
  void DrawRoi(bool withHandles, double x1, double y1, double x2, double y2,
               const mfc::CRect& client);
  void DrawRulers(int unit, double lengthPerWindowPixel, const mfc::CRect& client);
  void SwapBuffers();
  void Destroy();

  mfc::HGLRC context = nullptr;
  std::unique_ptr<mfc::CClientDC> clientDC;
  BitmapFont font;
  float textColour[3] = {1.0f, 1.0f, 1.0f};
  int dragHandle = 0;
  mfc::CRect handleRects[8];
};

}  // namespace grabstudio
