/*
 * Draws an image window with OpenGL: the composed canvas goes down as one block of pixels, and the
 * marker, region and rulers follow as lines and rectangles over it. Create sets up the device
 * context, rendering context and font that the rest depends on. Before a frame, MakeCurrent binds
 * this window's context, and SwapBuffers then shows the finished back buffer. Overlay positions
 * arrive in window pixels and are converted to the range -1 to 1, which relies on the matrices
 * being identity.
 */
#include "gl_renderer.h"

#include <cstdio>
#include <opencv2/core/mat.hpp>

namespace grabstudio {

using namespace mfc;

namespace {
// Window pixels to normalised device coordinates (integer half sizes).
float NdcX(double x, const CRect& c) { return static_cast<float>(x / (c.Width() / 2) - 1); }
// Window rows grow downward and OpenGL's y grows upward, hence the negative divisor: at height
// 480, y = 120 gives 120 / -240 + 1 = 0.5.
float NdcY(double y, const CRect& c) { return static_cast<float>(y / (-(c.Height() / 2)) + 1); }
}  // namespace

// Needs a current rendering context, because the display lists are created in it. When none can be
// reserved, base stays 0 and Print returns at once.
bool BitmapFont::Create(HDC dc) {
  CFont face;
  face.CreateFont(14, 6, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "Times");
  base = glGenLists(256);
  if (!base) return false;
  wglUseFontBitmaps(dc, 0, 255, base);
  return true;
}

void BitmapFont::Print(const std::string& text, bool vertical, float x, float y, float lineStep,
                       const float colour[3]) const {
  if (!base) return;  // an empty text draws nothing but still leaves the raster at (0, 0)
  // Saves the colour and the enable flags changed below; glPopAttrib gives them back to the
  // caller.
  glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glColor3fv(colour);
  // Follows the colour call because glRasterPos latches the current colour for the bitmaps drawn
  // after it.
  glRasterPos2f(x, y);
  for (size_t i = 0; i < text.size(); ++i) {
    // Stacks the characters downward by restarting the raster position for each one, 10 * lineStep
    // apart.
    if (vertical) glRasterPos2f(x, y - static_cast<float>(i) * lineStep * 10);
    // The cast keeps bytes above 127 positive; as a signed char, 0xE9 would be -23 and select a
    // list before base.
    glCallList(base + static_cast<unsigned char>(text[i]));
  }
  glRasterPos2f(0, 0);
  glPopAttrib();
}

void BitmapFont::Destroy() {
  if (base) glDeleteLists(base, 256);
  base = 0;
}

CGLRenderer::CGLRenderer() = default;
CGLRenderer::~CGLRenderer() = default;

bool CGLRenderer::Create(CWnd* window) {
  clientDC = std::make_unique<CClientDC>(window);
  if (!clientDC->GetSafeHdc()) {
    AfxMessageBox("Can't Get Client DC\n");
    return false;
  }
  // wglCreateContext needs a device context whose pixel format is already set, and Windows lets a
  // window's format be set only once.
  if (!SetupPixelFormat()) {
    AfxMessageBox("Can't Setup Pixel Format Description\n");
    return false;
  }
  context = wglCreateContext(clientDC->GetSafeHdc());
  if (!context) {
    AfxMessageBox("Can't Create Rendering Context\n");
    return false;
  }
  if (!wglMakeCurrent(clientDC->GetSafeHdc(), context)) {
    AfxMessageBox("Can't Make Current DC\n");
    return false;
  }
  // The result is not checked: without the font the window still opens, only its texts are
  // missing.
  font.Create(clientDC->GetSafeHdc());
  textColour[0] = textColour[1] = textColour[2] = 1.0f;
  glClearColor(0, 0, 0, 0);
  return true;
}

bool CGLRenderer::SetupPixelFormat() {
  PIXELFORMATDESCRIPTOR pfd;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  int format = ChoosePixelFormat(clientDC->GetSafeHdc(), &pfd);
  return format != 0 && SetPixelFormat(clientDC->GetSafeHdc(), format, &pfd);
}

// Switches only when another device context is current, then resets the modelview matrix. After
// Destroy has released clientDC it does nothing.
void CGLRenderer::MakeCurrent() {
  if (!clientDC) return;
  if (wglGetCurrentDC() != clientDC->GetSafeHdc()) {
    wglMakeCurrent(clientDC->GetSafeHdc(), context);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
}

void CGLRenderer::DrawCanvas(const cv::Mat* image) {
  if (!image || image->empty()) return;
  const int channels = image->channels();
  const bool deep = image->depth() == CV_16U;
  if ((channels != 1 && channels != 3) || (image->depth() != CV_8U && !deep)) return;
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The bottom left corner. glDrawPixels puts row 0 here and works upward, so the image must hold
  // its bottom row first to appear upright.
  glRasterPos3f(-1, -1, -1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Row length counts pixels, while step1 counts channel elements: 1920 elements of a BGR row make
  // 640 pixels. Rows with padding are thus read correctly too.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image->step1() / channels));
  glDrawPixels(image->cols, image->rows, channels == 3 ? GL_BGR : GL_LUMINANCE,
               deep ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, image->data);
  // Back to 0, so that later transfers take the row length from their own width.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Each line spans the whole client and is left out when its coordinate lies outside it.
void CGLRenderer::DrawMarker(int x, int y, const CRect& c) {
  glColor3f(1, 0, 0);
  glBegin(GL_LINES);
  if (x >= 0 && x <= c.Width()) {
    glVertex2f(NdcX(x, c), -1);
    glVertex2f(NdcX(x, c), 1);
  }
  if (y >= 0 && y <= c.Height()) {
    glVertex2f(-1, NdcY(y, c));
    glVertex2f(1, NdcY(y, c));
  }
  glEnd();
}

// Without handles this is a single line from (x1, y1) to (x2, y2); with them, a rectangle outline
// plus the filled handleRects.
void CGLRenderer::DrawRoi(bool withHandles, double x1, double y1, double x2, double y2,
                          const CRect& c) {
  glColor3f(1, 0, 0);
  if (!withHandles) {
    glBegin(GL_LINES);
    glVertex2f(NdcX(x1 + 1, c), NdcY(y1, c));
    glVertex2f(NdcX(x2 + 1, c), NdcY(y2, c));
    glEnd();
    return;
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glRectf(NdcX(x1 + 1, c), NdcY(y1, c), NdcX(x2 + 1, c), NdcY(y2, c));
  // Fill mode must return before the handles, or they would be drawn as outlines.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  for (const CRect& h : handleRects)
    glRectf(NdcX(h.left + 1, c), NdcY(h.top, c), NdcX(h.right + 1, c), NdcY(h.bottom, c));
}

void CGLRenderer::DrawRulers(int unit, double lengthPerWindowPixel, const CRect& c) {
  const int cw = c.Width(), ch = c.Height();
  const double w = cw * 0.5, h = ch * 0.5;
  auto px = [&](double x) { return static_cast<float>((x - w) / w); };
  auto py = [&](double y) { return static_cast<float>(-((y - h) / h)); };
  glColor3f(0.4f, 0.4f, 0.4f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glRectf(px(0), py(0), px(cw), py(25));
  glRectf(px(0), py(0), px(25), py(ch));
  static const char* kUnits[] = {"um", "mm", "cm"};
  if (unit >= 0 && unit <= 2) font.Print(kUnits[unit], false, px(0), py(15), 0, textColour);
  // Returns where a tick starts within the 25 pixel band: offset 100 gives 0 (full length 25), 50
  // gives 10 (length 15), 10 gives 15 (length 10).
  auto tick = [](int offset) { return offset % 100 == 0 ? 0 : offset % 50 == 0 ? 10 : 15; };
  glColor3f(1, 1, 1);
  glBegin(GL_LINES);
  glVertex2f(px(25), py(25)), glVertex2f(px(cw), py(25));
  for (int x = 25; x < cw; x += 10) glVertex2f(px(x), py(25)), glVertex2f(px(x), py(tick(x - 25)));
  glVertex2f(px(25), py(25)), glVertex2f(px(25), py(ch));
  for (int y = 25; y < ch; y += 10) glVertex2f(px(25), py(y)), glVertex2f(px(tick(y - 25)), py(y));
  glEnd();
  // Labels wait until after glEnd, since glRasterPos is not allowed between glBegin and glEnd.
  char label[32];
  for (int x = 25; x < cw; x += 10)
    if ((x - 25) % 100 == 0) {
      std::snprintf(label, sizeof label, "%.2f", (x - 25) * lengthPerWindowPixel);
      font.Print(label, false, px(x + 1), py(10), 0, textColour);
    }
  for (int i = 0; i + 35 < ch; i += 10)
    if (i % 100 == 0) {
      std::snprintf(label, sizeof label, "%.2f", i * lengthPerWindowPixel);
      // With h the half height, a lineStep of 1 / h makes Print advance 10 window pixels per
      // character.
      font.Print(label, true, px(0), py(i + 35), static_cast<float>(1.0 / h), textColour);
    }
}

void CGLRenderer::SwapBuffers() {
  glFlush();
  // Qualified because the member function of the same name hides the Windows call.
  if (clientDC) mfc::SwapBuffers(clientDC->GetSafeHdc());
}

// Leaves the rendering context to its owner. Deleting the font lists needs that context current,
// unless they are already gone and base is 0.
void CGLRenderer::Destroy() {
  font.Destroy();
  clientDC.reset();
}

}  // namespace grabstudio
