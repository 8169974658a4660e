// OpenGL in a window of the layer: the pixel-format, context, make-current,
// swap and font-bitmap calls an image window's renderer makes. A window whose
// client DC gets a pixel format shows a QOpenGLWidget (compatibility profile,
// so immediate mode, raster positions, glDrawPixels and display lists work);
// its WM_PAINT runs inside the widget's paint with the window's context current.
#pragma once

#include <mfc/types.h>

#include <GL/gl.h>

namespace mfc {

using HDC = void*;  // a CDC of the layer
struct HGLRC__;
using HGLRC = HGLRC__*;

struct PIXELFORMATDESCRIPTOR {
  WORD nSize = sizeof(PIXELFORMATDESCRIPTOR);
  WORD nVersion = 1;
  DWORD dwFlags = 0;
  BYTE iPixelType = 0;
  BYTE cColorBits = 0;
  BYTE cRedBits = 0, cRedShift = 0, cGreenBits = 0, cGreenShift = 0, cBlueBits = 0, cBlueShift = 0;
  BYTE cAlphaBits = 0, cAlphaShift = 0;
  BYTE cAccumBits = 0, cAccumRedBits = 0, cAccumGreenBits = 0, cAccumBlueBits = 0, cAccumAlphaBits = 0;
  BYTE cDepthBits = 0, cStencilBits = 0, cAuxBuffers = 0;
  BYTE iLayerType = 0;
  BYTE bReserved = 0;
  DWORD dwLayerMask = 0, dwVisibleMask = 0, dwDamageMask = 0;
};
using LPPIXELFORMATDESCRIPTOR = PIXELFORMATDESCRIPTOR*;

enum : DWORD {
  PFD_DOUBLEBUFFER = 0x1, PFD_STEREO = 0x2, PFD_DRAW_TO_WINDOW = 0x4, PFD_DRAW_TO_BITMAP = 0x8,
  PFD_SUPPORT_GDI = 0x10, PFD_SUPPORT_OPENGL = 0x20,
};
enum : BYTE { PFD_TYPE_RGBA = 0, PFD_TYPE_COLORINDEX = 1, PFD_MAIN_PLANE = 0 };

// The one format offered: double-buffered RGBA with a depth buffer, on a
// window's DC. 0 when the request cannot be met (no OpenGL, not a window DC).
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC dc);
HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC rc);
BOOL wglMakeCurrent(HDC dc, HGLRC rc);
HDC wglGetCurrentDC();
HGLRC wglGetCurrentContext();
// Display lists listBase + i with the bitmaps of characters first + i, from the
// layer's own 6 x 8 bitmap font (whatever font the DC has selected).
BOOL wglUseFontBitmaps(HDC dc, DWORD first, DWORD count, DWORD listBase);
// Inside the window's paint the frame is shown when the paint ends; outside it
// asks for a repaint.
BOOL SwapBuffers(HDC dc);

// The bitmap font: rows of one glyph from the top, bit 4 the leftmost of 5
// columns; nullptr for codes without a glyph.
const BYTE* BitmapFontGlyph(unsigned code);
inline constexpr int kBitmapFontRows = 7;
inline constexpr int kBitmapFontAdvance = 6;

}  // namespace mfc
