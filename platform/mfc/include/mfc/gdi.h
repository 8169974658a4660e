// Drawing: device contexts and drawing objects over QPainter. Coordinates are
// integer pixels; lines and frames cover the pixels the system's code expects
// (a line of width w along x = c covers c - w/2 ... c - w/2 + w - 1).
#pragma once

#include <mfc/string.h>
#include <mfc/types.h>

#include <memory>

class QPainter;
class QPaintDevice;
class QImage;
class QFont;
class QRegion;
class QPen;
class QBrush;

namespace mfc {

class CWnd;

enum : int {
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6,
  PS_STYLE_MASK = 0xF,
  PS_ENDCAP_ROUND = 0x0,
  PS_ENDCAP_SQUARE = 0x100,
  PS_ENDCAP_FLAT = 0x200,
  PS_ENDCAP_MASK = 0xF00,
  PS_JOIN_ROUND = 0x0,
  PS_JOIN_BEVEL = 0x1000,
  PS_JOIN_MITER = 0x2000,
  PS_JOIN_MASK = 0xF000,
  PS_COSMETIC = 0x0,
  PS_GEOMETRIC = 0x10000,
};
// Raster operations of pens (SetROP2) and of block transfers.
enum : int {
  R2_BLACK = 1,
  R2_NOTMERGEPEN = 2,
  R2_MASKNOTPEN = 3,
  R2_NOTCOPYPEN = 4,
  R2_MASKPENNOT = 5,
  R2_NOT = 6,
  R2_XORPEN = 7,
  R2_NOTMASKPEN = 8,
  R2_MASKPEN = 9,
  R2_NOTXORPEN = 10,
  R2_NOP = 11,
  R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13,
  R2_MERGEPENNOT = 14,
  R2_MERGEPEN = 15,
  R2_WHITE = 16,
};
enum : DWORD {
  SRCPAINT = 0x00EE0086,
  SRCAND = 0x008800C6,
  SRCINVERT = 0x00660046,
  NOTSRCCOPY = 0x00330008,
  DSTINVERT = 0x00550009,
  BLACKNESS = 0x00000042,
  WHITENESS = 0x00FF0062,
  MERGEPAINT = 0x00BB0226,
};
// Edges (DrawEdge) and gradients (GradientFill), alpha blending (AlphaBlend).
enum : UINT {
  BDR_RAISEDOUTER = 0x1,
  BDR_SUNKENOUTER = 0x2,
  BDR_RAISEDINNER = 0x4,
  BDR_SUNKENINNER = 0x8,
  EDGE_RAISED = 0x5,
  EDGE_SUNKEN = 0xA,
  EDGE_ETCHED = 0x6,
  EDGE_BUMP = 0x9,
  BF_LEFT = 0x1,
  BF_TOP = 0x2,
  BF_RIGHT = 0x4,
  BF_BOTTOM = 0x8,
  BF_RECT = 0xF,
  BF_ADJUST = 0x2000,
  GRADIENT_FILL_RECT_H = 0,
  GRADIENT_FILL_RECT_V = 1,
};
struct TRIVERTEX {
  LONG x = 0, y = 0;
  WORD Red = 0, Green = 0, Blue = 0, Alpha = 0;  // 0 ... 0xFF00
};
struct GRADIENT_RECT {
  ULONG UpperLeft = 0, LowerRight = 0;
};
inline constexpr BYTE AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01;
struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER, BlendFlags = 0, SourceConstantAlpha = 255, AlphaFormat = 0;
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { NULL_BRUSH = 5, HOLLOW_BRUSH = 5, NULL_PEN = 8, DEFAULT_GUI_FONT = 17 };
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134 };
enum : DWORD { SRCCOPY = 0x00CC0020 };
enum : UINT { DI_NORMAL = 3 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { HALFTONE = 4, COLORONCOLOR = 3 };
enum : UINT {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_EDITCONTROL = 0x2000,
  DT_END_ELLIPSIS = 0x8000,
  DT_PATH_ELLIPSIS = 0x4000,
  DT_WORD_ELLIPSIS = 0x40000,
  DT_HIDEPREFIX = 0x100000,
  DT_PREFIXONLY = 0x200000,
};

struct LOGFONT {
  LONG lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = FW_NORMAL;
  BYTE lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};

struct BITMAP {
  LONG bmType = 0, bmWidth = 0, bmHeight = 0, bmWidthBytes = 0;
  WORD bmPlanes = 1, bmBitsPixel = 32;
  void* bmBits = nullptr;
};

struct TEXTMETRIC {
  LONG tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0,
       tmExternalLeading = 0, tmAveCharWidth = 0, tmMaxCharWidth = 0;
};

// Screen resolution in logical dots per inch, as the screen reports it unless a
// test set one. One value for both axes.
int ScreenDpi();
void SetScreenDpi(int dpi);  // 0 = use the screen's

// The pixel font a face name and height map to here (Debian fonts; CJK text falls
// back to the CJK font).
QFont MakeQFont(const LOGFONT& lf);

// Drawing objects share one handle form: HGDIOBJ points to the object's data.
class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  HGDIOBJ m_hObject = nullptr;
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }  // the caller checks its pointer for null
  BOOL DeleteObject();
  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  BOOL CreateStockObject(int index);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateSysColorBrush(int index);
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* lf);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight,
                  BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet,
                  BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCTSTR face);
  // pointSize in tenths of a point, converted at the screen's DPI.
  BOOL CreatePointFont(int pointSize, LPCTSTR face, class CDC* dc = nullptr);
  int GetLogFont(LOGFONT* lf) const;
  static CFont* FromHandle(HFONT h);
};

class CBitmap : public CGdiObject {
 public:
  // Loads the bitmap of a resource identifier from the program's resources.
  BOOL LoadBitmap(UINT id);
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  int GetBitmap(BITMAP* bm) const;
  QImage* Image() const;  // the pixels, nullptr before creation
  static CBitmap* FromHandle(HBITMAP h);
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int l, int t, int r, int b);
  BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  BOOL PtInRegion(int x, int y) const;
  const QRegion* Region() const;
};

// A device context. Drawing goes through QPainter on a pixel surface: a bitmap
// selected into a memory DC, a window's surface, or the widget being painted.
class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  void* m_hDC = nullptr;  // non-null while the DC can draw
  operator void*() const { return m_hDC; }
  void* GetSafeHdc() const { return m_hDC; }  // the caller checks its pointer for null
  static CDC* FromHandle(void* h) { return static_cast<CDC*>(h); }

  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  int GetDeviceCaps(int index) const;

  CGdiObject* SelectObject(CGdiObject* obj);
  CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
  CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
  CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
  CBitmap* SelectObject(CBitmap* bmp) { return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bmp))); }
  CGdiObject* SelectStockObject(int index);
  CFont* GetCurrentFont() const;

  COLORREF SetTextColor(COLORREF c);
  COLORREF GetTextColor() const { return textColor_; }
  COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const { return bkColor_; }
  int SetBkMode(int mode);
  int SetStretchBltMode(int mode) { return mode; }

  void FillSolidRect(const RECT* rc, COLORREF c);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
  void FillRect(const RECT* rc, CBrush* brush);
  void FrameRect(const RECT* rc, CBrush* brush);
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(const RECT* rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h);
  BOOL Ellipse(int l, int t, int r, int b);
  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  COLORREF SetPixel(int x, int y, COLORREF c);
  COLORREF GetPixel(int x, int y) const;

  int DrawText(const CString& text, RECT* rc, UINT format);
  BOOL TextOut(int x, int y, const CString& text);
  CSize GetTextExtent(const CString& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* tm) const;

  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop);
  BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT step, void* brush, UINT flags);

  int ExcludeClipRect(int l, int t, int r, int b);
  int IntersectClipRect(int l, int t, int r, int b);
  // The smallest rectangle around what can be drawn, in logical coordinates.
  int GetClipBox(RECT* rc) const;
  // The logical origin: logical (x, y) is drawn at the device origin.
  CPoint SetWindowOrg(int x, int y);
  CPoint GetWindowOrg() const { return windowOrg_; }
  CPoint SetViewportOrg(int x, int y);
  CPoint GetViewportOrg() const { return viewportOrg_; }
  CPoint OffsetViewportOrg(int dx, int dy) {
    return SetViewportOrg(viewportOrg_.x + dx, viewportOrg_.y + dy);
  }
  int SetROP2(int mode);
  int GetROP2() const { return rop2_; }
  BOOL Polygon(const POINT* points, int count);
  BOOL Polyline(const POINT* points, int count);
  BOOL PolyPolyline(const POINT* points, const DWORD* counts, int lines);
  BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
  BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
  BOOL FillRgn(CRgn* rgn, CBrush* brush);
  void Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  BOOL DrawEdge(RECT* rc, UINT edge, UINT flags);
  void DrawFocusRect(const RECT* rc);
  BOOL GradientFill(const TRIVERTEX* vertices, ULONG nVertices, const void* mesh, ULONG nMesh,
                    ULONG mode);
  BOOL AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh,
                  BLENDFUNCTION blend);
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
  int SaveDC();
  BOOL RestoreDC(int saved);
  int SelectClipRgn(CRgn* rgn);

  // The surface being drawn on (a window surface or selected bitmap), if any.
  QImage* Surface() const { return surface_; }
  QPainter* Painter() const { return painter_.get(); }

 protected:
  // Points the DC at a paint device; origin is where (0, 0) of the DC lies.
  void Begin(QPaintDevice* device, QImage* surface, int ox = 0, int oy = 0);
  void End();

 private:
  void ApplyFont();
  void FillPixels(int x, int y, int w, int h, COLORREF c);
  void PenLine(int x0, int y0, int x1, int y1);

  QPaintDevice* device_ = nullptr;
  QImage* surface_ = nullptr;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<CBitmap> ownBitmap_;  // the 1 x 1 bitmap of a fresh memory DC
  CGdiObject* pen_ = nullptr;
  CGdiObject* brush_ = nullptr;
  CGdiObject* font_ = nullptr;
  CGdiObject* bitmap_ = nullptr;
  COLORREF textColor_ = RGB(0, 0, 0);
  COLORREF bkColor_ = RGB(255, 255, 255);
  int bkMode_ = OPAQUE;
  CPoint pos_;
  CPoint windowOrg_, viewportOrg_;
  int rop2_ = R2_COPYPEN;
  int baseX_ = 0, baseY_ = 0;  // the device origin Begin set
  void ApplyOrigin();
  QPen MakePen() const;
  QBrush MakeBrush() const;
  bool memory_ = false;
};

// Paints the client area of a window inside its WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
 private:
  CWnd* wnd_;
};

// Draws on the whole window, non-client area included.
class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;
 private:
  CWnd* wnd_;
};

// Client-area DC outside WM_PAINT; draws on the window surface at the client origin.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;
 private:
  CWnd* wnd_;
};

COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// PNG images among the program's resources (bitmaps with their alpha channel).
BOOL RegisterPngResource(UINT id, const void* data, size_t size);
class CPngImage : public CBitmap {
 public:
  BOOL Load(UINT id, void* instance = nullptr);
  BOOL LoadFromBuffer(const void* data, size_t size);
};

// A font the program carries in memory, usable by its face name until removed.
HANDLE AddFontMemResourceEx(void* data, DWORD size, void* reserved, DWORD* fonts);
BOOL RemoveFontMemResourceEx(HANDLE font);
HICON LoadIconResource(UINT id);

}  // namespace mfc
