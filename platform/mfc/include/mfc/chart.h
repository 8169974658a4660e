// The chart control the curve, histogram and spectrum windows plot in: axes at
// the four sides, line and bar series of (x, y) points, a legend, zoom by a
// dragged rectangle and a cross-hair cursor that reports the values under the
// mouse. Drawn by QCustomPlot inside the control's window; the window can come
// from Create or from a dialog template's custom control bound to the object.
#pragma once

#include <mfc/wnd.h>

#include <memory>
#include <string>
#include <vector>

class QCustomPlot;
class QCPAxis;
class QCPAbstractPlottable;

namespace mfc {

using TChartString = std::string;
class CChartCtrl;

class CChartAxisLabel {
 public:
  void SetText(const TChartString& text);
  TChartString GetText() const;
  void SetVisible(bool visible);
  void SetFont(const LOGFONT& lf);
 private:
  friend class CChartAxis;
  QCPAxis* axis_ = nullptr;
  CChartCtrl* chart_ = nullptr;
};

class CChartGrid {
 public:
  void SetVisible(bool visible);
  bool IsVisible() const;
 private:
  friend class CChartAxis;
  QCPAxis* axis_ = nullptr;
  CChartCtrl* chart_ = nullptr;
};

class CChartAxis {
 public:
  virtual ~CChartAxis() = default;
  void SetMinMax(double minimum, double maximum);
  void GetMinMax(double& minimum, double& maximum) const;
  // Automatic axes follow their series' points.
  void SetAutomatic(bool automatic);
  bool IsAutomatic() const { return automatic_; }
  void SetVisible(bool visible);
  bool IsVisible() const;
  void SetInverted(bool inverted);
  void SetAxisColor(COLORREF color);
  void SetTextColor(COLORREF color);
  CChartAxisLabel* GetLabel() { return &label_; }
  CChartGrid* GetGrid() { return &grid_; }
  // Window pixel of a value and back, along this axis.
  long ValueToScreen(double value) const;
  double ScreenToValue(long screen) const;
  bool IsHorizontal() const;

 protected:
  friend class CChartCtrl;
  void Bind(CChartCtrl* chart, QCPAxis* axis);
  QCPAxis* axis_ = nullptr;
  CChartCtrl* chart_ = nullptr;
  bool automatic_ = false;
  CChartAxisLabel label_;
  CChartGrid grid_;
};

class CChartStandardAxis : public CChartAxis {
 public:
  // A fixed increment sets the ticks; automatic ticks follow the range.
  void SetTickIncrement(bool automatic, double increment);
  double GetTickIncrement() const { return increment_; }
 private:
  double increment_ = 0;
};

class CChartSerie {
 public:
  friend class CChartAxis;
  virtual ~CChartSerie() = default;
  unsigned GetSerieId() const { return id_; }
  void SetColor(COLORREF color);
  COLORREF GetColor() const { return color_; }
  void SetName(const TChartString& name);
  void SetVisible(bool visible);
  bool IsVisible() const;

  void AddPoint(double x, double y);
  void AddPoints(const double* x, const double* y, unsigned count);
  void SetPoints(const double* x, const double* y, unsigned count);
  void ClearSerie();
  unsigned GetPointsCount() const;
  double GetXPointValue(unsigned index) const;
  double GetYPointValue(unsigned index) const;

 protected:
  friend class CChartCtrl;
  virtual void Refresh() = 0;
  unsigned id_ = 0;
  COLORREF color_ = 0;
  CChartCtrl* chart_ = nullptr;
  QCPAbstractPlottable* plottable_ = nullptr;
  std::vector<double> x_, y_;
};

class CChartLineSerie : public CChartSerie {
 public:
  void SetWidth(int width);
  int GetWidth() const { return width_; }
  void SetPenStyle(int style);
 private:
  void Refresh() override;
  int width_ = 1;
};

class CChartBarSerie : public CChartSerie {
 public:
  // Width of one bar in pixels.
  void SetBarWidth(int width);
  void SetHorizontal(bool) {}
 private:
  void Refresh() override;
  int barWidth_ = 20;
};

class CChartLegend {
 public:
  void SetVisible(bool visible);
  bool IsVisible() const;
  // Size in tenths of a point.
  void SetFont(int pointSize, const TChartString& face);
 private:
  friend class CChartCtrl;
  CChartCtrl* chart_ = nullptr;
};

class CChartTitle {
 public:
  void AddString(const TChartString& text);
  void RemoveAll();
  size_t GetStringCount() const { return lines_.size(); }
 private:
  friend class CChartCtrl;
  CChartCtrl* chart_ = nullptr;
  std::vector<TChartString> lines_;
};

class CChartCursor;
// Told where the cursor is, in the values of the primary axes.
class CChartCursorListener {
 public:
  virtual ~CChartCursorListener() = default;
  virtual void OnCursorMoved(CChartCursor* cursor, double xValue, double yValue) = 0;
};

class CChartCursor {
 public:
  virtual ~CChartCursor() = default;
  void RegisterListener(CChartCursorListener* listener) { listeners_.push_back(listener); }
  void SetColor(COLORREF color) { color_ = color; }
  // Where it was last, in values of the primary axes.
  double GetX() const { return x_; }
  double GetY() const { return y_; }
 protected:
  friend class CChartCtrl;
  void MoveTo(double x, double y);
  std::vector<CChartCursorListener*> listeners_;
  COLORREF color_ = 0;
  double x_ = 0, y_ = 0;
  bool horizontal_ = true, vertical_ = true;
  CChartCtrl* chart_ = nullptr;
};
class CChartCrossHairCursor : public CChartCursor {};

class CChartCtrl : public CWnd {
 public:
  enum EAxisPos { LeftAxis = 0, BottomAxis, RightAxis, TopAxis };
  CChartCtrl();
  ~CChartCtrl() override;

  BOOL Create(CWnd* parent, const RECT& rc, UINT id, DWORD style = WS_CHILD | WS_VISIBLE);

  CChartStandardAxis* CreateStandardAxis(EAxisPos position);
  CChartAxis* GetLeftAxis() const { return axes_[LeftAxis].get(); }
  CChartAxis* GetBottomAxis() const { return axes_[BottomAxis].get(); }
  CChartAxis* GetRightAxis() const { return axes_[RightAxis].get(); }
  CChartAxis* GetTopAxis() const { return axes_[TopAxis].get(); }

  // Series on the primary (bottom, left) or secondary (top, right) axes.
  CChartLineSerie* CreateLineSerie(bool secondaryHorizAxis = false, bool secondaryVertAxis = false);
  CChartBarSerie* CreateBarSerie(bool secondaryHorizAxis = false, bool secondaryVertAxis = false);
  CChartSerie* GetSerie(unsigned id) const;
  size_t GetSeriesCount() const { return series_.size(); }
  void RemoveSerie(unsigned id);
  void RemoveAllSeries();

  CChartLegend* GetLegend() { return &legend_; }
  CChartTitle* GetTitle() { return &title_; }
  // The font horizontal texts are drawn in; vertical axis titles turn it by 90°.
  void SetTitleFont(const LOGFONT& lf);
  void SetBackColor(COLORREF color);

  // Zoom by dragging a rectangle with the left button; undo returns every axis
  // to the range it had before the first zoom.
  void SetZoomEnabled(bool enabled);
  bool GetZoomEnabled() const { return zoom_; }
  void SetPanEnabled(bool enabled);
  void UndoPanZoom();
  CChartCrossHairCursor* CreateCrossHairCursor(bool horizontal = true, bool vertical = true);
  void ShowMouseCursor(bool show);

  // With refresh off, changes are drawn at the next RefreshCtrl.
  void EnableRefresh(bool enable);
  void RefreshCtrl();
  // The plot, made on first use inside the control's window.
  QCustomPlot* Plot();

 private:
  friend class CChartAxis;
  friend class CChartSerie;
  friend class CChartLegend;
  friend class CChartTitle;
  friend class CChartAxisLabel;
  friend class CChartGrid;
  friend class CChartCursor;
  friend class CChartLineSerie;
  friend class CChartBarSerie;
  friend class CChartStandardAxis;
  void Changed();
  QCPAxis* AxisAt(EAxisPos position);
  template <class Serie> Serie* AddSerie(bool secondaryH, bool secondaryV);
  std::unique_ptr<CChartStandardAxis> axes_[4];
  std::vector<std::unique_ptr<CChartSerie>> series_;
  unsigned nextSerieId_ = 0;
  CChartLegend legend_;
  CChartTitle title_;
  std::unique_ptr<CChartCrossHairCursor> cursor_;
  bool zoom_ = false, refresh_ = true, pending_ = false;
  struct Saved { bool valid = false; double lo = 0, hi = 0; };
  Saved saved_[4];
  struct Hooks;
  std::unique_ptr<Hooks> hooks_;
};

}  // namespace mfc
