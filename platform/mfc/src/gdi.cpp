// Device contexts and drawing objects over QPainter.
#include <mfc/resource.h>
#include <mfc/wnd.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "host.h"

namespace mfc {

namespace {

// One payload type stands behind pen, brush, font, bitmap and region handles: an HGDIOBJ points to
// a GdiData, and kind tells which fields carry meaning. A CGdiObject owns its payload and frees it
// in DeleteObject unless it is a stock one. A CDC keeps pointers to the selected objects and reads
// colour, width and style through them when it draws, so a selected object must outlive its use in
// the DC. Begin and End tie the DC to one QPainter; without a painter nothing is drawn, though
// text can still be measured.
struct GdiData {
  enum Kind { Pen, Brush, Font, Bitmap, Region } kind;
  COLORREF color = 0;
  int width = 1;
  int style = PS_SOLID;
  bool null = false;
  LOGFONT lf{};
  QImage image{};
  QRegion region{};
};

// The cast is unchecked, so the handle must really point to a GdiData. Code that may be given a
// handle of another sort of object has to test kind before it trusts the fields.
GdiData* Data(HGDIOBJ h) { return static_cast<GdiData*>(h); }
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(QColor c) { return RGB(c.red(), c.green(), c.blue()); }

// Zero means no override: ScreenDpi then asks the primary screen.
std::atomic<int> g_dpi{0};

// Stock objects live for the whole process; DeleteObject leaves them alone.
CGdiObject* Stock(int index) {
  // The lock is not recursive and is held while a new object is filled in, so nothing called from
  // here may ask for a stock object again.
  static std::mutex lock;
  static auto* objects = new std::map<int, CGdiObject*>;  // lives until exit
  std::lock_guard guard(lock);
  auto& slot = (*objects)[index];
  if (!slot) {
    // Null pen and default font get their own kind; other indexes become brushes. The null flag
    // below makes the hollow ones draw nothing, whatever their colour field holds.
    auto* d = new GdiData{index == NULL_PEN ? GdiData::Pen : index == DEFAULT_GUI_FONT ? GdiData::Font : GdiData::Brush};
    d->null = index == NULL_PEN || index == NULL_BRUSH;
    if (index == DEFAULT_GUI_FONT) {
      // Eight points turned into pixels: at 96 dpi 8 * 96 / 72 = 10.67, which MulDiv rounds to 11.
      // The minus sign marks it as a character height rather than a cell height.
      d->lf.lfHeight = -MulDiv(8, ScreenDpi(), 72);
      std::strcpy(d->lf.lfFaceName, "MS Shell Dlg");
    }
    slot = new CGdiObject;
    slot->m_hObject = d;
  }
  return slot;
}
// Compares payload pointers, since CreateStockObject lets many CGdiObjects share one stock
// payload. Looking a stock object up creates it if needed, so this may allocate even when it is
// called from a destructor.
bool IsStock(HGDIOBJ h) {
  for (int i : {NULL_BRUSH, NULL_PEN, DEFAULT_GUI_FONT})
    if (Stock(i)->m_hObject == h) return true;
  return false;
}

// Families of the fonts the program added from memory.
std::mutex& PrivateLock() {
  static std::mutex m;
  return m;
}
// Counts how many loaded fonts supply each family name, because two memory fonts can carry the
// same family and removing one must not hide the other.
std::map<std::string, int>& PrivateFamilies() {
  static auto* f = new std::map<std::string, int>;
  return *f;
}

// Faces the system's dialogs name, mapped to the fonts installed here.
const char* MapFace(const char* face) {
  {
    // Families loaded by the program come first: a private font that shares a name with an entry
    // of the table below has to be used itself and not be replaced.
    std::lock_guard g(PrivateLock());
    if (PrivateFamilies().count(face)) return face;
  }
  static const std::pair<const char*, const char*> faces[] = {
      {"宋体", "WenQuanYi Micro Hei"}, {"SimSun", "WenQuanYi Micro Hei"},
      {"微软雅黑", "WenQuanYi Micro Hei"}, {"Microsoft YaHei", "WenQuanYi Micro Hei"},
      {"黑体", "WenQuanYi Micro Hei"}, {"Courier New", "DejaVu Sans Mono"},
      {"Consolas", "DejaVu Sans Mono"}};
  // The comparison is exact, including case, and the first match wins. A face found in neither
  // place falls through to the general sans-serif font.
  for (auto& [from, to] : faces)
    if (std::strcmp(face, from) == 0) return to;
  return "DejaVu Sans";
}
}  // namespace

int ScreenDpi() {
  // An override set through SetScreenDpi wins, and it also avoids touching Qt. Otherwise the
  // application object has to exist before a screen can be asked for.
  if (int d = g_dpi.load()) return d;
  EnsureApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  // Adding 0.5 before the cast rounds to the nearest whole number, so 95.8 gives 96. With no
  // screen at all, 96 is assumed.
  return s ? static_cast<int>(s->logicalDotsPerInchX() + 0.5) : 96;
}
// Zero removes the override. Fonts already made keep the pixel height computed with the earlier
// value.
void SetScreenDpi(int dpi) { g_dpi = dpi; }

// Turns a LOGFONT into a QFont sized in pixels, so that screen scaling is not applied a second
// time. Height follows the LOGFONT rules: negative is the character height, positive is the cell
// height including ascent and descent, and zero selects the 8 point default.
QFont MakeQFont(const LOGFONT& lf) {
  EnsureApplication();
  static std::once_flag once;
  // The substitutions are process-wide and need registering just once. They let Chinese text find
  // glyphs when the DejaVu fonts are not available.
  std::call_once(once, [] {
    QFont::insertSubstitution("DejaVu Sans", "WenQuanYi Micro Hei");
    QFont::insertSubstitution("DejaVu Sans Mono", "WenQuanYi Micro Hei");
  });
  QFont f(MapFace(lf.lfFaceName));
  int h = lf.lfHeight;
  if (h == 0) h = -MulDiv(8, ScreenDpi(), 72);
  if (h < 0) {
    f.setPixelSize(-h);
  } else {
    // A positive height is the cell height: the largest pixel size that fits.
    int px = h;
    // Starts at the cell height and shrinks until ascent plus descent fit. If a font needs 19
    // pixels of height at size 16, a request for 16 goes on to 15, 14 and so on until height() is
    // at most 16. The loop stops at 1, so the size stays positive.
    for (; px > 1; --px) {
      f.setPixelSize(px);
      if (QFontMetrics(f).height() <= h) break;
    }
    f.setPixelSize(px);
  }
  // Weights are reduced to two steps: anything from FW_BOLD upward is bold, anything lighter is
  // normal.
  f.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// Loads a font from memory and records its families so that MapFace lets them through. The result
// is a handle for RemoveFontMemResourceEx, or null if Qt cannot read the data; fonts, when given,
// receives the number of families.
HANDLE AddFontMemResourceEx(void* data, DWORD size, void*, DWORD* fonts) {
  EnsureApplication();
  int id = QFontDatabase::addApplicationFontFromData(
      QByteArray(static_cast<const char*>(data), static_cast<int>(size)));
  if (id < 0) return nullptr;
  QStringList families = QFontDatabase::applicationFontFamilies(id);
  {
    std::lock_guard g(PrivateLock());
    for (const QString& f : families) ++PrivateFamilies()[f.toStdString()];
  }
  if (fonts) *fonts = static_cast<DWORD>(families.size());
  // Qt's ids start at 0, which as a handle would read as failure, so the handle is the id plus
  // one. RemoveFontMemResourceEx subtracts it again.
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(id) + 1);
}

BOOL RemoveFontMemResourceEx(HANDLE font) {
  int id = static_cast<int>(reinterpret_cast<intptr_t>(font)) - 1;
  // The family names must be fetched before the font is removed; afterwards Qt no longer knows
  // them for this id and the counts could not be lowered.
  QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (!QFontDatabase::removeApplicationFont(id)) return FALSE;
  std::lock_guard g(PrivateLock());
  for (const QString& f : families) {
    auto it = PrivateFamilies().find(f.toStdString());
    // The name goes only when its last font does. With two fonts of one family the count falls
    // from 2 to 1 and MapFace keeps accepting the name.
    if (it != PrivateFamilies().end() && --it->second == 0) PrivateFamilies().erase(it);
  }
  return TRUE;
}

// Gives a usable font even for a null or empty CFont: height 0 makes MakeQFont fall back to 8
// points.
QFont MakeQFontOf(const CFont* font) {
  LOGFONT lf;
  if (font && font->m_hObject) font->GetLogFont(&lf);
  else lf.lfHeight = 0;
  return MakeQFont(lf);
}

// Reads a brush handle for code outside the DC. It returns false, leaving both outputs untouched,
// for null or for a handle of another kind. For a hollow brush the colour is still written, so
// callers must look at hollow first.
bool BrushColour(HBRUSH brush, COLORREF* colour, bool* hollow) {
  auto* d = Data(brush);
  if (!d || d->kind != GdiData::Brush) return false;
  *colour = d->color;
  *hollow = d->null;
  return true;
}

// The pointer leads into the region's payload and is good only as long as the region object keeps
// that payload.
const QRegion* RegionOfHandle(HRGN rgn) {
  auto* d = Data(rgn);
  return d && d->kind == GdiData::Region ? &d->region : nullptr;
}

// The system colours of the desktop the programs were made on.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_HIGHLIGHT: return RGB(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_3DSHADOW: return RGB(160, 160, 160);
    case COLOR_3DHILIGHT: return RGB(255, 255, 255);
    case COLOR_HOTLIGHT: return RGB(0, 102, 204);
    // Indexes without an entry get the same grey as the button face, so a caller always receives a
    // drawable colour.
    default: return RGB(240, 240, 240);
  }
}

// ---- resources ----------------------------------------------------------------

namespace {
// One lock covers the bitmap, icon and string tables alike. It is not recursive, so the functions
// that hold it must not call one another.
std::mutex& ResLock() { static std::mutex m; return m; }
std::map<UINT, QImage>& Bitmaps() { static auto* b = new std::map<UINT, QImage>; return *b; }
std::map<UINT, QImage>& Icons() { static auto* i = new std::map<UINT, QImage>; return *i; }
}  // namespace

BOOL RegisterPngResource(UINT id, const void* data, size_t size) {
  QImage img;
  // Decoding happens before the lock is taken, so a large picture does not hold up lookups. Data
  // that is not a readable PNG leaves an earlier entry for the id in place.
  if (!img.loadFromData(static_cast<const uchar*>(data), static_cast<int>(size), "PNG"))
    return FALSE;
  std::lock_guard g(ResLock());
  // Premultiplied is the layout that AlphaBlend expects when it reads a source's alpha byte
  // directly.
  Bitmaps()[id] = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return TRUE;
}

// Returns a cached brush handle, one per index, made on first use. The cache owns it, and later
// callers get the same handle, so it must not be deleted by the receiver.
HBRUSH GetSysColorBrush(int index) {
  static std::mutex lock;
  static auto* brushes = new std::map<int, CBrush*>;
  std::lock_guard g(lock);
  auto& b = (*brushes)[index];
  if (!b) b = new CBrush(GetSysColor(index));
  return b->m_hObject;
}

void RegisterBitmap(UINT id, const QImage& image) {
  std::lock_guard g(ResLock());
  // Pictures with transparency (toolbar strips drawn from icons) keep it.
  Bitmaps()[id] = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
void RegisterIcon(UINT id, const QImage& image) {
  std::lock_guard g(ResLock());
  Icons()[id] = image.convertToFormat(QImage::Format_ARGB32);
}
// Map nodes do not move when others are added, so the returned pointer stays valid after the lock
// is released. Registering the same id again changes the image behind that pointer.
const QImage* FindBitmap(UINT id) {
  std::lock_guard g(ResLock());
  auto it = Bitmaps().find(id);
  return it == Bitmaps().end() ? nullptr : &it->second;
}
const QImage* FindIcon(UINT id) {
  std::lock_guard g(ResLock());
  auto it = Icons().find(id);
  return it == Icons().end() ? nullptr : &it->second;
}
// An icon handle is simply the address of the registered image. The table keeps ownership, and
// DrawIconEx casts the handle back.
HICON LoadIconResource(UINT id) { return const_cast<QImage*>(FindIcon(id)); }

namespace {
std::map<UINT, CString>& Strings() { static auto* s = new std::map<UINT, CString>; return *s; }
}  // namespace
void RegisterString(UINT id, LPCTSTR text) {
  std::lock_guard g(ResLock());
  // A null text is stored as an empty string, so the id still has an entry.
  Strings()[id] = text ? text : "";
}
CString LoadStringResource(UINT id) {
  std::lock_guard g(ResLock());
  auto it = Strings().find(id);
  return it == Strings().end() ? CString() : it->second;
}
// Reports failure by emptiness: an unknown id and an id registered with an empty text both give
// FALSE, and in both cases the string's former content is gone.
BOOL CString::LoadString(UINT id) {
  *this = LoadStringResource(id);
  return !IsEmpty();
}

// ---- objects ------------------------------------------------------------------

CGdiObject::~CGdiObject() { DeleteObject(); }

// Frees the payload unless it is shared stock, and always drops the handle, so a second call
// returns FALSE and the object can be filled anew. The Create methods call this first for that
// reason.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  if (!IsStock(m_hObject)) delete Data(m_hObject);
  m_hObject = nullptr;
  return TRUE;
}
// Takes ownership: from now on this object deletes the payload. An object that already holds one
// refuses, because overwriting the handle would leak it.
BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (m_hObject || !h) return FALSE;
  m_hObject = h;
  return TRUE;
}
// Gives ownership to the caller. The destructor then finds no handle and deletes nothing.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}
// Shares the stock payload instead of copying it, which is why DeleteObject has to ask IsStock
// before it frees anything.
BOOL CGdiObject::CreateStockObject(int index) {
  DeleteObject();
  m_hObject = Stock(index)->m_hObject;
  return TRUE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  DeleteObject();
  auto* d = new GdiData{GdiData::Pen};
  d->style = style;
  // A pen is at least one pixel wide, so a requested width of 0 is stored as 1.
  d->width = width < 1 ? 1 : width;
  d->color = color;
  // PS_NULL is turned into the same flag the stock null pen uses; the drawing code tests the flag
  // and not the style.
  d->null = style == PS_NULL;
  m_hObject = d;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  DeleteObject();
  auto* d = new GdiData{GdiData::Brush};
  d->color = color;
  m_hObject = d;
  return TRUE;
}
BOOL CBrush::CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return FALSE;
  DeleteObject();
  auto* d = new GdiData{GdiData::Font};
  d->lf = *lf;
  m_hObject = d;
  return TRUE;
}

// Packs the arguments into a LOGFONT and leaves the rest to CreateFontIndirect. A weight of 0
// means "don't care" and becomes normal.
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR face) {
  LOGFONT lf;
  lf.lfHeight = height; lf.lfWidth = width; lf.lfEscapement = escapement; lf.lfOrientation = orientation;
  lf.lfWeight = weight ? weight : FW_NORMAL; lf.lfItalic = italic; lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut; lf.lfCharSet = charSet; lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision; lf.lfQuality = quality; lf.lfPitchAndFamily = pitchAndFamily;
  std::strncpy(lf.lfFaceName, face ? face : "", sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}

// The size is given in tenths of a point, hence 720 instead of 72: 90 is 9 points, and at 96 dpi
// 90 * 96 / 720 gives a character height of 12 pixels.
BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC*) {
  LOGFONT lf;
  lf.lfHeight = -MulDiv(pointSize, ScreenDpi(), 720);
  std::strncpy(lf.lfFaceName, face ? face : "", sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}

// Returns the size of the structure on success and 0 when there is no font or no destination, in
// which case lf is left as it was.
int CFont::GetLogFont(LOGFONT* lf) const {
  auto* d = Data(m_hObject);
  if (!d || !lf) return 0;
  *lf = d->lf;
  return static_cast<int>(sizeof(LOGFONT));
}

CFont* CFont::FromHandle(HFONT h) {
  // Handles travel in messages; a permanent object per handle answers for it.
  static std::mutex lock;
  static std::map<HFONT, CFont*> objects;
  if (!h) return nullptr;
  std::lock_guard g(lock);
  auto& slot = objects[h];
  // The wrapper only borrows the handle, although its type would delete it on destruction. It is
  // kept in the map and never destroyed here, so repeated calls for one handle return the same
  // object.
  if (!slot) { slot = new CFont; slot->m_hObject = h; }
  return slot;
}

BOOL CBitmap::LoadBitmap(UINT id) {
  const QImage* img = FindBitmap(id);
  if (!img) return FALSE;
  DeleteObject();
  auto* d = new GdiData{GdiData::Bitmap};
  // QImage shares its pixels until one side writes, so this is cheap, and drawing into the bitmap
  // later does not alter the registered picture.
  d->image = *img;
  m_hObject = d;
  return TRUE;
}

BOOL CPngImage::Load(UINT id, void*) { return LoadBitmap(id); }
// Decodes first and releases the old picture only on success, so after bad data the object still
// holds what it had.
BOOL CPngImage::LoadFromBuffer(const void* data, size_t size) {
  QImage img;
  if (!img.loadFromData(static_cast<const uchar*>(data), static_cast<int>(size), "PNG"))
    return FALSE;
  DeleteObject();
  auto* d = new GdiData{GdiData::Bitmap};
  d->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  m_hObject = d;
  return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
  DeleteObject();
  auto* d = new GdiData{GdiData::Bitmap};
  // A QImage with a zero side is null and cannot be painted on, so each side is at least one
  // pixel. The fill is needed because QImage leaves new pixels uninitialised.
  d->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  d->image.fill(Qt::black);
  m_hObject = d;
  return TRUE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (!CreateCompatibleBitmap(nullptr, width, height)) return FALSE;
  if (bits && bitsPerPixel == 32) {
    QImage& img = Data(m_hObject)->image;
    // Rows in the source are packed at four bytes per pixel with no padding: for a width of 10,
    // row 3 starts at byte 120. Depths other than 32 leave the bitmap black.
    for (int y = 0; y < height; ++y) std::memcpy(img.scanLine(y), static_cast<const uint8_t*>(bits) + y * width * 4, width * 4);
  }
  return TRUE;
}

int CBitmap::GetBitmap(BITMAP* bm) const {
  auto* d = Data(m_hObject);
  if (!d || !bm) return 0;
  bm->bmWidth = d->image.width();
  bm->bmHeight = d->image.height();
  bm->bmWidthBytes = d->image.bytesPerLine();
  bm->bmBitsPixel = 32;
  // The pointer leads to the bitmap's live pixels, not to a copy. bits() first separates them from
  // any image that shares them, so writes through it stay in this bitmap.
  bm->bmBits = d->image.bits();
  return static_cast<int>(sizeof(BITMAP));
}

QImage* CBitmap::Image() const { return m_hObject ? &Data(m_hObject)->image : nullptr; }

CBitmap* CBitmap::FromHandle(HBITMAP h) {
  static std::mutex lock;
  static std::map<HBITMAP, CBitmap*> objects;
  if (!h) return nullptr;
  std::lock_guard g(lock);
  auto& slot = objects[h];
  // As with fonts, the wrapper borrows the handle and is kept for good; it must not be the one to
  // delete the payload.
  if (!slot) { slot = new CBitmap; slot->m_hObject = h; }
  return slot;
}

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) {
  DeleteObject();
  auto* d = new GdiData{GdiData::Region};
  // The right and bottom edges are exclusive. A rectangle whose edges are reversed gets a size of
  // 0 and becomes an empty region.
  d->region = QRegion(l, t, std::max(0, r - l), std::max(0, b - t));
  m_hObject = d;
  return TRUE;
}

// Builds the region row by row, where w and h are the full axes of the corner ellipse. The last
// row and column are left out, so rows run from t to b - 2 and each is at most r - 1 - l wide.
BOOL CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  DeleteObject();
  auto* d = new GdiData{GdiData::Region};
  // Rows of the rectangle, each cut at the corner ellipses' edges.
  QRegion region;
  double rx = w / 2.0, ry = h / 2.0;
  for (int y = t; y < b - 1; ++y) {
    double dy = 0;
    // Vertical distance from the ellipse's centre to the middle of this pixel row, hence the half.
    // With ry = 4 the top row gives 3.5 and the next 2.5; the bottom branch mirrors this, so row b
    // - 2 gives 3.5 too. Rows between the corners keep 0.
    if (y - t < ry) dy = ry - (y - t) - 0.5;
    else if (b - 1 - y <= ry) dy = ry - (b - 1 - y) + 0.5;
    int inset = 0;
    // Ellipse equation solved for x. With rx = ry = 4, a dy of 3.5 gives 4 - 4 * sqrt(1 - 12.25 /
    // 16) = 2.06, so 2 pixels are cut at each end; 2.5 gives 0.88, rounded to 1. The max keeps
    // rounding errors from producing the root of a negative number.
    if (dy > 0 && ry > 0) inset = static_cast<int>(rx - rx * std::sqrt(std::max(0.0, 1 - (dy * dy) / (ry * ry))) + 0.5);
    region += QRegion(l + inset, y, std::max(0, r - 1 - l - 2 * inset), 1);
  }
  d->region = region;
  m_hObject = d;
  return TRUE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  if (!a || !a->m_hObject) return 0;
  // Both inputs are copied before the result is written, so this region may itself be a or b. A
  // missing b counts as empty, and a mode not listed below yields a copy of a.
  QRegion ra = Data(a->m_hObject)->region;
  QRegion rb = b && b->m_hObject ? Data(b->m_hObject)->region : QRegion();
  QRegion out = mode == RGN_AND ? ra & rb : mode == RGN_OR ? ra | rb : mode == RGN_XOR ? ra ^ rb : mode == RGN_DIFF ? ra - rb : ra;
  if (!m_hObject) m_hObject = new GdiData{GdiData::Region};
  Data(m_hObject)->region = out;
  // 1 stands for an empty result and 2 for anything else; a complex region is not reported
  // separately. 0 is returned above when a is missing.
  return out.isEmpty() ? 1 : 2;
}

BOOL CRgn::PtInRegion(int x, int y) const { return m_hObject && Data(m_hObject)->region.contains(QPoint(x, y)); }
const QRegion* CRgn::Region() const { return m_hObject ? &Data(m_hObject)->region : nullptr; }

// ---- device contexts ---------------------------------------------------------------

CDC::CDC() {
  pen_ = nullptr;
  brush_ = nullptr;
}

CDC::~CDC() { End(); }

// Points the DC at a new target. device is what gets painted; surface is the image that pixels can
// be read back from, and may be null when the target is a widget. The offset is where the logical
// origin lies on the device.
void CDC::Begin(QPaintDevice* device, QImage* surface, int ox, int oy) {
  // The old painter must be gone before another one is opened, because Qt allows just one active
  // painter on a device.
  End();
  device_ = device;
  surface_ = surface;
  if (device) {
    painter_ = std::make_unique<QPainter>(device);
    baseX_ = ox;
    baseY_ = oy;
    // A new painter knows nothing of the DC's state, so origin and font are put back here. Pen and
    // brush are set by the drawing methods themselves.
    ApplyOrigin();
    ApplyFont();
  }
  m_hDC = this;
}

void CDC::End() {
  // The painter goes first, while its device still exists; a QPainter must not outlive what it
  // paints on.
  painter_.reset();
  device_ = nullptr;
  surface_ = nullptr;
  m_hDC = nullptr;
}

BOOL CDC::CreateCompatibleDC(CDC*) {
  memory_ = true;
  ownBitmap_ = std::make_unique<CBitmap>();
  // A memory DC starts with a 1 by 1 bitmap of its own, so it always has something to paint on.
  // SelectObject returns this bitmap on the first selection, and callers can select it back to
  // free theirs.
  ownBitmap_->CreateCompatibleBitmap(nullptr, 1, 1);
  bitmap_ = ownBitmap_.get();
  Begin(ownBitmap_->Image(), ownBitmap_->Image());
  return TRUE;
}

BOOL CDC::DeleteDC() {
  End();
  return TRUE;
}

int CDC::GetDeviceCaps(int index) const {
  switch (index) {
    case LOGPIXELSX: case LOGPIXELSY: return ScreenDpi();
    case HORZRES: case VERTRES: {
      QScreen* s = QGuiApplication::primaryScreen();
      if (!s) return 0;
      return index == HORZRES ? s->geometry().width() : s->geometry().height();
    }
    default: return 0;
  }
}

// Selects by the payload's kind and returns the object that was selected before in that slot.
// Null, an empty object or a region changes nothing and returns null.
CGdiObject* CDC::SelectObject(CGdiObject* obj) {
  if (!obj || !obj->m_hObject) return nullptr;
  CGdiObject* old = nullptr;
  switch (Data(obj->m_hObject)->kind) {
    case GdiData::Pen: old = pen_; pen_ = obj; break;
    case GdiData::Brush: old = brush_; brush_ = obj; break;
    // The painter holds its own copy of the font, so it has to be updated at once; pen and brush
    // are looked up when something is drawn.
    case GdiData::Font: old = font_; font_ = obj; ApplyFont(); break;
    case GdiData::Bitmap:
      if (!memory_) return nullptr;
      old = bitmap_;
      bitmap_ = obj;
      // Selecting a bitmap restarts painting on its image, so a clip set on the former painter
      // does not carry over. The bitmap must stay alive until another is selected or the DC ends,
      // because the painter points into its payload.
      Begin(&Data(obj->m_hObject)->image, &Data(obj->m_hObject)->image);
      break;
    case GdiData::Region: return nullptr;
  }
  return old;
}

CGdiObject* CDC::SelectStockObject(int index) { return SelectObject(Stock(index)); }
CFont* CDC::GetCurrentFont() const { return static_cast<CFont*>(font_); }

void CDC::ApplyFont() {
  if (!painter_) return;
  LOGFONT lf;
  if (font_ && font_->m_hObject) lf = Data(font_->m_hObject)->lf;
  else lf.lfHeight = -13;  // the DC's default font
  painter_->setFont(MakeQFont(lf));
}

// Swapping puts the new colour in the DC and leaves the old one in the parameter, which is
// returned. The next two setters and SetROP2 work the same way.
COLORREF CDC::SetTextColor(COLORREF c) { std::swap(c, textColor_); return c; }
COLORREF CDC::SetBkColor(COLORREF c) { std::swap(c, bkColor_); return c; }
int CDC::SetBkMode(int mode) { std::swap(mode, bkMode_); return mode; }

void CDC::FillPixels(int x, int y, int w, int h, COLORREF c) {
  // Goes through the painter's transform, clip and composition mode, which is how PenLine gets its
  // raster operations. Empty or negative sizes are dropped here so that callers need not check.
  if (painter_ && w > 0 && h > 0) painter_->fillRect(x, y, w, h, ToQColor(c));
}

void CDC::FillSolidRect(const RECT* rc, COLORREF c) { FillPixels(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, c); }
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) { FillPixels(x, y, cx, cy, c); }

void CDC::FillRect(const RECT* rc, CBrush* brush) {
  auto* d = brush ? Data(brush->m_hObject) : nullptr;
  if (d && !d->null) FillSolidRect(rc, d->color);
}

// Draws the frame one pixel wide inside the rectangle: right and bottom are exclusive, so the last
// strips lie at right - 1 and bottom - 1.
void CDC::FrameRect(const RECT* rc, CBrush* brush) {
  auto* d = brush ? Data(brush->m_hObject) : nullptr;
  if (!d || d->null) return;
  FillPixels(rc->left, rc->top, rc->right - rc->left, 1, d->color);
  FillPixels(rc->left, rc->bottom - 1, rc->right - rc->left, 1, d->color);
  FillPixels(rc->left, rc->top, 1, rc->bottom - rc->top, d->color);
  FillPixels(rc->right - 1, rc->top, 1, rc->bottom - rc->top, d->color);
}

namespace {
// The raster operation of a pen as Qt's composition mode.
QPainter::CompositionMode ModeOfRop2(int rop) {
  switch (rop) {
    case R2_XORPEN:
      return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT:
      return QPainter::RasterOp_NotDestination;
    case R2_NOTXORPEN:
      return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGEPEN:
      return QPainter::RasterOp_SourceOrDestination;
    case R2_MASKPEN:
      return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTCOPYPEN:
      return QPainter::RasterOp_NotSource;
    case R2_NOTMERGEPEN:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_NOTMASKPEN:
      return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPENNOT:
      return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MERGEPENNOT:
      return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MASKNOTPEN:
      return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MERGENOTPEN:
      return QPainter::RasterOp_NotSourceOrDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

// Draws with the DC's raster operation, then goes back to plain copying.
class RopScope {
 public:
  RopScope(QPainter* p, int rop) : p_(p) {
    // Copying is already the painter's normal mode, so that common case changes nothing. p_ may be
    // null, because PenLine builds the scope without checking for a painter.
    if (p_ && rop != R2_COPYPEN) p_->setCompositionMode(ModeOfRop2(rop));
    // Black, white and not-destination ignore the pen's colour.
    if (p_ && (rop == R2_BLACK || rop == R2_WHITE))
      p_->setCompositionMode(QPainter::CompositionMode_Source);
  }
  ~RopScope() {
    if (p_) p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

 private:
  QPainter* p_;
};
}  // namespace

// Builds the pen from the selected object for shapes that Qt strokes. No pen at all means solid
// black one pixel wide, while a null pen means no outline.
QPen CDC::MakePen() const {
  GdiData* pen = pen_ && pen_->m_hObject ? Data(pen_->m_hObject) : nullptr;
  if (pen && pen->null) return QPen(Qt::NoPen);
  QColor c = ToQColor(pen ? pen->color : RGB(0, 0, 0));
  // Black and white take their result from the operation and not from the pen; RopScope merely
  // copies, so the colour has to be replaced here.
  if (rop2_ == R2_BLACK) c = Qt::black;
  if (rop2_ == R2_WHITE) c = Qt::white;
  if (rop2_ == R2_NOT) c = Qt::white;
  QPen q(c, pen ? pen->width : 1);
  int style = pen ? pen->style : PS_SOLID;
  static const std::pair<int, Qt::PenStyle> styles[] = {{PS_DASH, Qt::DashLine},
                                                        {PS_DOT, Qt::DotLine},
                                                        {PS_DASHDOT, Qt::DashDotLine},
                                                        {PS_DASHDOTDOT, Qt::DashDotDotLine}};
  for (auto& [ps, qs] : styles)
    if ((style & PS_STYLE_MASK) == ps) q.setStyle(qs);
  // Wide pens have round ends and joins unless the style says otherwise.
  int cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
  // An explicit square or flat end is honoured. Otherwise a pen of width 1 gets flat ends, since
  // round ones would add nothing but stray pixels, and wider pens are rounded.
  q.setCapStyle(cap == PS_ENDCAP_SQUARE                   ? Qt::SquareCap
                : cap == PS_ENDCAP_FLAT || q.width() <= 1 ? Qt::FlatCap
                                                          : Qt::RoundCap);
  q.setJoinStyle(join == PS_JOIN_BEVEL   ? Qt::BevelJoin
                 : join == PS_JOIN_MITER ? Qt::MiterJoin
                                         : Qt::RoundJoin);
  return q;
}

// No brush selected means white; a null brush gives QBrush(), whose style is NoBrush, so shapes
// stay unfilled.
QBrush CDC::MakeBrush() const {
  GdiData* brush = brush_ && brush_->m_hObject ? Data(brush_->m_hObject) : nullptr;
  if (brush && brush->null) return QBrush();
  return QBrush(ToQColor(brush ? brush->color : RGB(255, 255, 255)));
}

void CDC::ApplyOrigin() {
  if (!painter_) return;
  QTransform t;
  // Device position is logical plus base plus viewport minus window origin. With base 10, viewport
  // 5 and window 20, logical x 30 lands on 25. The transform is rebuilt whole, so repeated calls
  // do not add up.
  t.translate(baseX_ + viewportOrg_.x - windowOrg_.x, baseY_ + viewportOrg_.y - windowOrg_.y);
  painter_->setTransform(t);
}

CPoint CDC::SetWindowOrg(int x, int y) {
  CPoint old = windowOrg_;
  windowOrg_ = CPoint(x, y);
  ApplyOrigin();
  return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
  CPoint old = viewportOrg_;
  viewportOrg_ = CPoint(x, y);
  ApplyOrigin();
  return old;
}

int CDC::SetROP2(int mode) {
  std::swap(mode, rop2_);
  return mode;
}

// Reports the drawable area in logical coordinates: the clip if there is one, otherwise the entire
// device mapped back through the inverse transform. A window origin of 20 therefore makes an
// unclipped box start at 20.
int CDC::GetClipBox(RECT* rc) const {
  if (!rc) return 0;
  QRect r;
  if (painter_ && painter_->hasClipping())
    r = painter_->clipBoundingRect().toAlignedRect();
  else if (device_)
    r = painter_ ? painter_->transform().inverted().mapRect(
                       QRect(0, 0, device_->width(), device_->height()))
                 : QRect();
  *rc = CRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
  return r.isEmpty() ? 1 : 2;  // NULLREGION, SIMPLEREGION
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
  if (!painter_) return 0;
  // Without a clip there is nothing to intersect with, so the rectangle becomes the clip;
  // afterwards each call can only narrow it.
  painter_->setClipRect(QRect(l, t, r - l, b - t),
                        painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  return 2;
}

BOOL CDC::Polygon(const POINT* points, int count) {
  if (!painter_ || !points || count < 2) return FALSE;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  RopScope rop(painter_.get(), rop2_);
  painter_->setPen(MakePen());
  painter_->setBrush(MakeBrush());
  painter_->drawPolygon(poly);
  return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
  if (!painter_ || !points || count < 2) return FALSE;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  RopScope rop(painter_.get(), rop2_);
  painter_->setPen(MakePen());
  painter_->drawPolyline(poly);
  return TRUE;
}

// points holds the lines one after another and counts tells the length of each. A line with fewer
// than two points stops the call with FALSE, and lines already drawn remain.
BOOL CDC::PolyPolyline(const POINT* points, const DWORD* counts, int lines) {
  for (int i = 0; i < lines; ++i) {
    if (!Polyline(points, static_cast<int>(counts[i]))) return FALSE;
    points += counts[i];
  }
  return TRUE;
}

namespace {
// The angle of a point seen from the ellipse's centre, in Qt's sixteenths of a degree.
int AngleOf(const QRectF& box, int x, int y) {
  QPointF c = box.center();
  // Qt measures angles on an ellipse as if it were a circle squeezed to fit, so the offsets are
  // scaled by the opposite side. In a 200 by 100 box the point 100 right and 50 up gives
  // atan2(10000, 10000) = 45 degrees, or 720. y is negated because it grows downward on screen.
  double a = std::atan2(-(y - c.y()) * box.width(), (x - c.x()) * box.height()) * 180.0 / M_PI;
  return static_cast<int>(std::lround(a * 16));
}
}  // namespace

BOOL CDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (!painter_) return FALSE;
  // The right and bottom edges are exclusive, so the curve is fitted into a box one pixel smaller.
  QRectF box(l, t, r - l - 1, b - t - 1);
  int a1 = AngleOf(box, x1, y1), a2 = AngleOf(box, x2, y2);
  int span = a2 - a1;
  // From 90 degrees (1440) to 0 the difference is -1440, which becomes 4320, or 270 degrees the
  // long way round. Equal start and end give the full ellipse.
  if (span <= 0) span += 360 * 16;  // arcs run counter-clockwise from the start
  RopScope rop(painter_.get(), rop2_);
  painter_->setPen(MakePen());
  painter_->drawArc(box, a1, span);
  return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (!painter_) return FALSE;
  QRectF box(l, t, r - l - 1, b - t - 1);
  int a1 = AngleOf(box, x1, y1), a2 = AngleOf(box, x2, y2);
  int span = a2 - a1;
  // As in Arc, the span is always made positive, so identical points give the whole ellipse.
  if (span <= 0) span += 360 * 16;
  RopScope rop(painter_.get(), rop2_);
  painter_->setPen(MakePen());
  painter_->setBrush(MakeBrush());
  painter_->drawPie(box, a1, span);
  return TRUE;
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush) {
  auto* d = brush ? Data(brush->m_hObject) : nullptr;
  if (!painter_ || !rgn || !rgn->Region() || !d || d->null) return FALSE;
  // A region is a set of rectangles that do not overlap, so each pixel is filled once.
  for (const QRect& r : *rgn->Region()) painter_->fillRect(r, ToQColor(d->color));
  return TRUE;
}

void CDC::Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight) {
  Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}

// The top and left strips stop one pixel short and the other two run the full length, so the top
// right and bottom left corners take the bottomRight colour. With cx = 10 the top strip covers 9
// pixels and the right strip fills the tenth column.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillPixels(x, y, cx - 1, 1, topLeft);
  FillPixels(x, y, 1, cy - 1, topLeft);
  FillPixels(x + cx - 1, y, 1, cy, bottomRight);
  FillPixels(x, y + cy - 1, cx, 1, bottomRight);
}

BOOL CDC::DrawEdge(RECT* rc, UINT edge, UINT flags) {
  // Each border is one pixel: the outer one first, then the inner one.
  CRect r(*rc);
  COLORREF light = RGB(255, 255, 255), face = GetSysColor(COLOR_BTNFACE),
           shadow = RGB(160, 160, 160), dark = RGB(105, 105, 105);
  struct Ring {
    UINT raised, sunken;
    COLORREF raisedTL, raisedBR, sunkenTL, sunkenBR;
  };
  const Ring rings[] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, face, dark, shadow, light},
                        {BDR_RAISEDINNER, BDR_SUNKENINNER, light, shadow, dark, face}};
  for (const Ring& ring : rings) {
    // A ring whose bits are missing is not drawn and takes no room, so an inner border alone sits
    // at the rectangle's edge. If both raised and sunken bits are set for a ring, raised wins.
    if (!(edge & (ring.raised | ring.sunken))) continue;
    COLORREF tl = (edge & ring.raised) ? ring.raisedTL : ring.sunkenTL;
    COLORREF br = (edge & ring.raised) ? ring.raisedBR : ring.sunkenBR;
    if (flags & BF_LEFT) FillPixels(r.left, r.top, 1, r.Height(), tl);
    if (flags & BF_TOP) FillPixels(r.left, r.top, r.Width(), 1, tl);
    // Right and bottom come after left and top, so their colour takes the corners they share.
    if (flags & BF_RIGHT) FillPixels(r.right - 1, r.top, 1, r.Height(), br);
    if (flags & BF_BOTTOM) FillPixels(r.left, r.bottom - 1, r.Width(), 1, br);
    r.DeflateRect(1, 1);
  }
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

void CDC::DrawFocusRect(const RECT* rc) {
  // A dotted frame drawn with XOR: drawing it twice removes it.
  if (!painter_ || !rc) return;
  RopScope rop(painter_.get(), R2_XORPEN);
  for (int x = rc->left; x < rc->right; ++x) {
    // Every second pixel counted from the left edge: a width of 5 gives offsets 0, 2 and 4. The
    // pattern depends only on the rectangle, so drawing it again hits the same pixels and cancels
    // out.
    if ((x - rc->left) % 2) continue;
    painter_->fillRect(x, rc->top, 1, 1, Qt::white);
    painter_->fillRect(x, rc->bottom - 1, 1, 1, Qt::white);
  }
  // The top and bottom rows are already done. Touching a corner again here would XOR it a second
  // time and erase it.
  for (int y = rc->top + 1; y < rc->bottom - 1; ++y) {
    if ((y - rc->top) % 2) continue;
    painter_->fillRect(rc->left, y, 1, 1, Qt::white);
    painter_->fillRect(rc->right - 1, y, 1, 1, Qt::white);
  }
}

BOOL CDC::GradientFill(const TRIVERTEX* v, ULONG nVertices, const void* mesh, ULONG nMesh,
                       ULONG mode) {
  // Only the two rectangle modes are handled, whose mesh is an array of vertex index pairs;
  // triangle mode is refused before the mesh is read.
  if (!painter_ || !v || !mesh || mode > GRADIENT_FILL_RECT_V) return FALSE;
  auto colour = [](const TRIVERTEX& t) {
    // Channels have 16 bits with the value in the high byte, so 0xFF00 gives 255. An alpha of 0 is
    // taken as opaque, since callers often leave that field unset.
    return QColor(t.Red >> 8, t.Green >> 8, t.Blue >> 8, t.Alpha >> 8 ? t.Alpha >> 8 : 255);
  };
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < nMesh; ++i) {
    // The indexes are checked before use. A bad pair ends the call with FALSE, but rectangles
    // before it have been painted.
    if (rects[i].UpperLeft >= nVertices || rects[i].LowerRight >= nVertices) return FALSE;
    const TRIVERTEX& a = v[rects[i].UpperLeft];
    const TRIVERTEX& b = v[rects[i].LowerRight];
    // A QRect made from two points includes both, hence the minus one on the exclusive far edges.
    // The corners may come in either order.
    QRect r(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
            QPoint(std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1));
    // The gradient runs from vertex a to vertex b and not from the smaller to the larger
    // coordinate, so each colour stays at its own vertex even when they are swapped.
    QLinearGradient g(mode == GRADIENT_FILL_RECT_H ? QPointF(a.x, 0) : QPointF(0, a.y),
                      mode == GRADIENT_FILL_RECT_H ? QPointF(b.x, 0) : QPointF(0, b.y));
    g.setColorAt(0, colour(a));
    g.setColorAt(1, colour(b));
    painter_->fillRect(r, g);
  }
  return TRUE;
}

BOOL CDC::AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh,
                     BLENDFUNCTION blend) {
  if (!painter_ || !src || !src->surface_) return FALSE;
  // surface_ is addressed in device pixels, so the source point has to go through the source DC's
  // own transform first.
  QPoint o = src->painter_ ? src->painter_->transform().map(QPoint(sx, sy)) : QPoint(sx, sy);
  QImage part = src->surface_->copy(o.x(), o.y(), sw, sh);
  // With AC_SRC_ALPHA the source's fourth byte is its premultiplied alpha.
  if (blend.AlphaFormat & AC_SRC_ALPHA)
    part.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  painter_->save();
  // The constant alpha scales the whole picture on top of its per-pixel alpha: 255 leaves it
  // unchanged and 128 gives about half. save and restore keep the opacity from affecting later
  // drawing.
  painter_->setOpacity(blend.SourceConstantAlpha / 255.0);
  painter_->drawImage(QRect(x, y, w, h), part);
  painter_->restore();
  return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
  if (!painter_) return FALSE;
  switch (rop) {
    case BLACKNESS:
      painter_->fillRect(x, y, w, h, Qt::black);
      return TRUE;
    case WHITENESS:
      painter_->fillRect(x, y, w, h, Qt::white);
      return TRUE;
    case DSTINVERT: {
      RopScope r(painter_.get(), R2_NOT);
      painter_->fillRect(x, y, w, h, Qt::white);
      return TRUE;
    }
    default: {
      QBrush b = MakeBrush();
      // A hollow brush has nothing to paint with; the call still counts as a success.
      if (b.style() == Qt::NoBrush) return TRUE;
      RopScope r(painter_.get(), rop == 0x005A0049 ? R2_XORPEN : R2_COPYPEN);  // PATINVERT
      painter_->fillRect(x, y, w, h, b);
      return TRUE;
    }
  }
}

int CDC::SaveDC() {
  if (!painter_) return 0;
  painter_->save();
  return 1;
}
BOOL CDC::RestoreDC(int) {
  if (!painter_) return FALSE;
  painter_->restore();
  return TRUE;
}

// Horizontal and vertical solid pen lines cover whole pixels, centred on the
// line; other styles and slanted lines are drawn with the pen's style and ends.
void CDC::PenLine(int x0, int y0, int x1, int y1) {
  GdiData* pen = pen_ && pen_->m_hObject ? Data(pen_->m_hObject) : nullptr;
  COLORREF color = pen ? pen->color : RGB(0, 0, 0);
  int w = pen ? pen->width : 1;
  if (pen && pen->null) return;
  // Spreads the width around the line: a pen of 3 on y = 10 covers rows 9 to 11, and one of 4
  // covers rows 8 to 11.
  int lo = w / 2;
  RopScope rop(painter_.get(), rop2_);
  // The axis-parallel cases below fill with this colour directly and do not go through MakePen, so
  // its colour replacements have to be repeated here.
  if (rop2_ == R2_NOT || rop2_ == R2_WHITE) color = RGB(255, 255, 255);
  if (rop2_ == R2_BLACK) color = 0;
  bool solid = !pen || (pen->style & PS_STYLE_MASK) == PS_SOLID ||
               (pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME;
  if (!solid && painter_) {
    painter_->setPen(MakePen());
    painter_->drawLine(x0, y0, x1, y1);
  } else if (y0 == y1) {
    int a = std::min(x0, x1), b = std::max(x0, x1);
    // Covers from the smaller coordinate up to but not including the larger: 3 to 8 fills pixels 3
    // to 7. A line of no length draws nothing.
    FillPixels(a, y0 - lo, b - a, w, color);
  } else if (x0 == x1) {
    int a = std::min(y0, y1), b = std::max(y0, y1);
    FillPixels(x0 - lo, a, w, b - a, color);
  } else if (painter_) {
    painter_->setPen(MakePen());
    painter_->drawLine(x0, y0, x1, y1);
  }
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
  GdiData* brush = brush_ && brush_->m_hObject ? Data(brush_->m_hObject) : nullptr;
  if (!brush_ || (brush && !brush->null)) FillPixels(l, t, r - l, b - t, brush ? brush->color : RGB(255, 255, 255));
  // The outline runs along the rectangle's outer pixel rows and columns.
  PenLine(l, t, r, t);
  // Right and bottom are exclusive, so the outline lies at b - 1 here and at r - 1 for the right
  // side.
  PenLine(l, b - 1, r, b - 1);
  PenLine(l, t, l, b);
  PenLine(r - 1, t, r - 1, b);
  return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) {
  if (!painter_) return FALSE;
  GdiData* brush = brush_ && brush_->m_hObject ? Data(brush_->m_hObject) : nullptr;
  GdiData* pen = pen_ && pen_->m_hObject ? Data(pen_->m_hObject) : nullptr;
  painter_->setBrush(brush && brush->null ? QBrush() : QBrush(ToQColor(brush ? brush->color : RGB(255, 255, 255))));
  painter_->setPen(pen && pen->null ? QPen(Qt::NoPen) : QPen(ToQColor(pen ? pen->color : 0), pen ? pen->width : 1));
  // The half pixel moves the outline to pixel centres, so a pen of width 1 covers exactly the
  // outermost pixels. w and h are full corner axes while Qt wants radii, hence the halves.
  painter_->drawRoundedRect(QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1), w / 2.0, h / 2.0);
  return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
  if (!painter_) return FALSE;
  GdiData* brush = brush_ && brush_->m_hObject ? Data(brush_->m_hObject) : nullptr;
  GdiData* pen = pen_ && pen_->m_hObject ? Data(pen_->m_hObject) : nullptr;
  // Smoothing is switched on for the ellipse alone and off again afterwards, so that lines and
  // frames keep hard edges.
  painter_->setRenderHint(QPainter::Antialiasing, true);
  painter_->setBrush(brush && brush->null ? QBrush() : QBrush(ToQColor(brush ? brush->color : RGB(255, 255, 255))));
  painter_->setPen(pen && pen->null ? QPen(Qt::NoPen) : QPen(ToQColor(pen ? pen->color : 0), pen ? pen->width : 1));
  painter_->drawEllipse(QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1));
  painter_->setRenderHint(QPainter::Antialiasing, false);
  return TRUE;
}

// Only remembers the position from which the next LineTo starts; nothing is drawn.
CPoint CDC::MoveTo(int x, int y) {
  CPoint old = pos_;
  pos_ = CPoint(x, y);
  return old;
}

BOOL CDC::LineTo(int x, int y) {
  PenLine(pos_.x, pos_.y, x, y);  // the end point itself is not drawn
  pos_ = CPoint(x, y);
  return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
  FillPixels(x, y, 1, 1, c);
  return c;
}

// Reads from the surface after mapping the point to device pixels. 0xFFFFFFFF, which no RGB colour
// equals, reports a point outside the image or a DC without a readable surface, such as one
// painting on a widget.
COLORREF CDC::GetPixel(int x, int y) const {
  if (!surface_ || !painter_) return 0xFFFFFFFF;
  QPointF p = painter_->transform().map(QPointF(x, y));
  if (!surface_->rect().contains(p.toPoint())) return 0xFFFFFFFF;
  return FromQColor(surface_->pixelColor(p.toPoint()));
}

namespace {
bool IsCjk(uint ch) { return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFF00 && ch <= 0xFFEF) || (ch >= 0x3000 && ch <= 0x303F); }

// Breaks text into lines no wider than width: at blanks, between CJK characters,
// and inside a word that alone is wider (as an edit control does).
QStringList WrapLines(const QString& text, const QFontMetrics& fm, int width, bool wrap) {
  QStringList out;
  for (const QString& para : text.split('\n')) {
    // Lines are split at the newline, so text with CR LF endings would otherwise keep a carriage
    // return at the end of each line.
    QString p = para;
    if (p.endsWith('\r')) p.chop(1);
    if (!wrap) { out << p; continue; }
    QString line;
    int i = 0;
    // An empty paragraph still yields a line, so blank lines keep their height.
    if (p.isEmpty()) { out << QString(); continue; }
    while (i < p.size()) {
      // Next token: a run of non-blank non-CJK characters, one CJK character, or blanks.
      int j = i;
      if (p[i] == ' ') { while (j < p.size() && p[j] == ' ') ++j; }
      else if (IsCjk(p[i].unicode())) { ++j; }
      else { while (j < p.size() && p[j] != ' ' && !IsCjk(p[j].unicode())) ++j; }
      QString token = p.mid(i, j - i);
      // With room for 5 equal characters, "ab cde fg" becomes "ab ", "cde " and "fg": a blank that
      // fits stays on its line, and a word that does not fit starts a new one. Leading blanks are
      // kept even when they are too wide.
      if (fm.horizontalAdvance(line + token) <= width || (line.isEmpty() && token.trimmed().isEmpty())) {
        line += token;
      } else if (token.trimmed().isEmpty()) {
        out << line;  // blanks at a break vanish
        line.clear();
      } else if (!line.isEmpty() && fm.horizontalAdvance(token) <= width) {
        out << line;
        line = token;
      } else {
        for (QChar c : token) {
          // A word wider than the whole line fills up the current line and is then cut: with room
          // for 5, "ab abcdefg" gives "ab ab" and "cdefg". The isEmpty test guarantees one
          // character per line, however small the width.
          if (!line.isEmpty() && fm.horizontalAdvance(line + c) > width) { out << line; line.clear(); }
          line += c;
        }
      }
      i = j;
    }
    out << line;
  }
  return out;
}
}  // namespace

namespace {
// The text as shown: "&" marks a mnemonic and goes, "&&" stands for "&".
QString StripPrefix(const QString& s) {
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    // Skips the marker and copies the next character unseen, so "&File" gives "File" and "A && B"
    // gives "A & B". A lone "&" at the very end is dropped.
    if (s[i] == '&' && i + 1 < s.size())
      ++i;
    else if (s[i] == '&')
      continue;
    out += s[i];
  }
  return out;
}
}  // namespace

// Lays out, measures or draws text and returns the total height of its lines. The font is built
// from the LOGFONT and not taken from the painter, so measuring also works on a DC without one.
int CDC::DrawText(const CString& text, RECT* rc, UINT format) {
  LOGFONT lf;
  if (font_ && font_->m_hObject) lf = Data(font_->m_hObject)->lf;
  else lf.lfHeight = -13;
  QFont font = MakeQFont(lf);
  QFontMetrics fm(font);
  CRect r(*rc);
  QString qs = ToQt(text);
  bool single = format & DT_SINGLELINE;
  // In single line mode newlines turn into blanks and nothing wraps; otherwise WrapLines always
  // splits at newlines and breaks at the width only with DT_WORDBREAK.
  QStringList lines = single ? QStringList{qs.split('\n').join(' ')} : WrapLines(qs, fm, r.Width(), format & DT_WORDBREAK);
  int lineH = fm.height();
  int total = lineH * lines.size();
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const QString& l : lines)
      widest = std::max(widest, fm.horizontalAdvance((format & DT_NOPREFIX) ? l : StripPrefix(l)));
    // Wrapped text that reaches the given width keeps it, so the caller's column does not change.
    // In the other cases the right edge moves to the widest line.
    if (!(format & DT_WORDBREAK) || widest < r.Width() || single) rc->right = rc->left + widest;
    rc->bottom = rc->top + total;
    return total;
  }
  if (!painter_) return total;
  int y = r.top;
  // Vertical placement is honoured for single line text only; several lines start at the top. Text
  // taller than the rectangle gets a negative offset and sticks out evenly at both ends.
  if (single && (format & DT_VCENTER)) y = r.top + (r.Height() - lineH) / 2;
  else if (single && (format & DT_BOTTOM)) y = r.bottom - lineH;
  painter_->save();
  // Intersecting keeps the DC's own clip in force. The restore at the end brings back the former
  // clip, font and pen.
  if (!(format & DT_NOCLIP)) painter_->setClipRect(r.left, r.top, r.Width(), r.Height(), Qt::IntersectClip);
  painter_->setFont(font);
  painter_->setPen(ToQColor(textColor_));
  // "&" marks the next character as the mnemonic (underlined), "&&" is an "&".
  bool prefix = !(format & DT_NOPREFIX);
  for (QString l : lines) {
    QString shown = prefix ? StripPrefix(l) : l;
    if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) &&
        fm.horizontalAdvance(shown) > r.Width()) {
      // Paths lose their middle, so that the start and the file name both stay readable; other
      // text is cut at the end.
      Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
      l = shown = fm.elidedText(shown, mode, r.Width());
      prefix = false;
    }
    // Measured without the "&" markers, as they take no room on screen and would push centred and
    // right-aligned text to the left.
    int w = fm.horizontalAdvance(shown);
    int x = r.left;
    if (format & DT_CENTER) x = r.left + (r.Width() - w) / 2;
    else if (format & DT_RIGHT) x = r.right - w;
    if (bkMode_ == OPAQUE) painter_->fillRect(x, y, w, lineH, ToQColor(bkColor_));
    if (prefix && l.contains('&')) {
      int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine |
                  ((format & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic);
      painter_->drawText(QRect(x, y, w + 2, lineH), flags, l);
    } else {
      // Qt places text by its baseline, while y is the top of the line, so the ascent is added.
      painter_->drawText(x, y + fm.ascent(), shown);
    }
    y += lineH;
  }
  painter_->restore();
  return total;
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
  if (!painter_) return FALSE;
  QFontMetrics fm(painter_->font());
  QString qs = ToQt(text);
  painter_->save();
  // An escapement turns the text about its start, in tenths of a degree counter-clockwise.
  LOGFONT lf;
  if (font_ && font_->m_hObject) lf = Data(font_->m_hObject)->lf;
  // The origin is moved to the text's start before turning, so that the rotation pivots there. Qt
  // turns clockwise for positive angles, hence the sign: an escapement of 900 becomes -90 degrees
  // and the text runs upward.
  painter_->translate(x, y);
  if (lf.lfEscapement) painter_->rotate(-lf.lfEscapement / 10.0);
  if (bkMode_ == OPAQUE)
    painter_->fillRect(0, 0, fm.horizontalAdvance(qs), fm.height(), ToQColor(bkColor_));
  painter_->setPen(ToQColor(textColor_));
  painter_->drawText(0, fm.ascent(), qs);
  painter_->restore();
  return TRUE;
}

// A tab is measured as a single blank. The text is taken by value because replace changes the
// string in place.
int TextWidth(const QFontMetrics& fm, QString text) { return fm.horizontalAdvance(text.replace('\t', ' ')); }

// Measures with a font built like the one ApplyFont sets, so that it also works on a DC made for
// the screen, which has no painter.
CSize CDC::GetTextExtent(const CString& text) const {
  LOGFONT lf;
  if (font_ && font_->m_hObject) lf = Data(font_->m_hObject)->lf;
  else lf.lfHeight = -13;
  QFontMetrics fm(MakeQFont(lf));
  return CSize(TextWidth(fm, ToQt(text)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
  LOGFONT lf;
  if (font_ && font_->m_hObject) lf = Data(font_->m_hObject)->lf;
  else lf.lfHeight = -13;
  QFontMetrics fm(MakeQFont(lf));
  tm->tmHeight = fm.height();
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  // Internal leading is the part of the cell height beyond the character size: a cell of 16 with a
  // font of 13 pixels gives 3.
  tm->tmInternalLeading = fm.height() - MakeQFont(lf).pixelSize();
  tm->tmExternalLeading = fm.leading();
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
  return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD) {
  if (!painter_ || !src || !src->surface_) return FALSE;
  QPoint o = src->painter_ ? src->painter_->transform().map(QPoint(sx, sy)) : QPoint(sx, sy);
  // Taking a copy first means that source and destination may be the same surface and may overlap.
  // Parts of the rectangle outside the source come out as zero pixels.
  QImage part = src->surface_->copy(o.x(), o.y(), sw, sh);
  painter_->drawImage(QRect(x, y, w, h), part);
  return TRUE;
}

BOOL CDC::DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT, void*, UINT) {
  if (!painter_ || !icon) return FALSE;
  const auto* img = static_cast<const QImage*>(icon);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  // A width or height of 0 means the icon's natural size in that direction.
  painter_->drawImage(QRect(x, y, cx ? cx : img->width(), cy ? cy : img->height()), *img);
  return TRUE;
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
  if (!painter_) return 0;
  // Qt can replace or intersect a clip but not subtract from it, so the remaining region is
  // computed here. Without a clip, a square reaching 100000 units each way from the origin stands
  // for everything.
  QRegion all(painter_->hasClipping() ? painter_->clipRegion() : QRegion(-100000, -100000, 200000, 200000));
  painter_->setClipRegion(all - QRegion(l, t, r - l, b - t));
  return 2;
}

int CDC::SelectClipRgn(CRgn* rgn) {
  if (!painter_) return 0;
  // A null or empty CRgn object removes the clip altogether, while a region object that covers no
  // area hides all drawing.
  if (!rgn || !rgn->Region()) painter_->setClipping(false);
  else painter_->setClipRegion(*rgn->Region());
  return 2;
}

CPaintDC::CPaintDC(CWnd* wnd) : wnd_(wnd) {
  HWND h = wnd ? wnd->m_hWnd : nullptr;
  if (!h || !h->client) return;
  // Outside a paint event the DC is left without a painter, so drawing calls on it have no effect.
  if (!h->painting) return;
  // Controls paint on their widget inside its paint event; own windows on their pixels.
  if (h->kind) Begin(h->client.data(), nullptr);
  else Begin(&h->backing, &h->backing);
}
CPaintDC::~CPaintDC() = default;

CWindowDC::CWindowDC(CWnd* wnd) : wnd_(wnd) {
  HWND h = wnd ? wnd->m_hWnd : nullptr;
  if (!h) {  // the screen: measurement and device capabilities only
    // The handle is set so that the DC looks valid, but there is no painter. Text measurement and
    // GetDeviceCaps work without one.
    m_hDC = this;
    return;
  }
  QImage* s = WindowSurface(h);
  Begin(s, s);
}
CWindowDC::~CWindowDC() {
  // The painter has to finish before the surface is shown. The window may have been destroyed
  // while the DC was in use, hence the live check before its handle is used.
  End();
  if (wnd_ && IsLiveWindow(wnd_->m_hWnd)) FlushSurface(wnd_->m_hWnd);
}

CClientDC::CClientDC(CWnd* wnd) : wnd_(wnd) {
  HWND h = wnd ? wnd->m_hWnd : nullptr;
  if (!h) { m_hDC = this; return; }
  if (!h->kind) {
    // Own windows: the client pixels, shown when the DC is released.
    QSize want(std::max(1, h->clientRect.Width()), std::max(1, h->clientRect.Height()));
    // After a size change the old pixels are dropped and replaced by plain background, and the
    // window is marked invalid because its content is gone. With an unchanged size the DC draws
    // over what is already there.
    if (h->backing.size() != want) {
      h->backing = QImage(want, QImage::Format_RGB32);
      h->backing.fill(h->client ? h->client->palette().color(h->client->backgroundRole()) : QColor(240, 240, 240));
      h->invalid = true;
    }
    Begin(&h->backing, &h->backing);
    return;
  }
  QImage* s = WindowSurface(h);
  // This surface covers the whole window including its frame, so the client area's corner is
  // passed as the base offset; logical 0, 0 is then the client origin.
  Begin(s, s, h->clientRect.left, h->clientRect.top);
}
CClientDC::~CClientDC() {
  End();
  HWND h = wnd_ ? wnd_->m_hWnd : nullptr;
  if (!IsLiveWindow(h)) return;
  // update() only schedules a paint event, so several client DCs released in a row can be shown by
  // one repaint. Controls have their surface flushed instead.
  if (!h->kind && h->client) h->client->update();
  else FlushSurface(h);
}

}  // namespace mfc
