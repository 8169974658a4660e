// Keeps the board in step with the camera: camera features that describe the
// image are written to the matching board parameters, a CoaXPress camera's
// connection configuration is checked against its links, and board parameter
// changes become records for the board tree. These are the camera panel's
// operations without its widgets: the panel passes the edited feature's name
// and value.
#pragma once

#include <QObject>
#include <QVariant>
#include <vector>

// A camera tap geometry (after "Geometry_") with the board's tap number and
// arrangement values; the first row that matches a camera's text decides.
struct TapGeometryRow {
  const char* name;
  int taps, arrangement;
};
const std::vector<TapGeometryRow>& tapGeometryRows();

class PropertyThread;
class ZunBoardParam;

class ImageFormatSync : public QObject {
  Q_OBJECT

 public:
  explicit ImageFormatSync(PropertyThread* thread, QObject* parent = nullptr) : QObject(parent), thread_(thread) {}

  void DetermineCxpLineIsEqual(int cxpLinkCount);
  bool syncBoardImageFormat(const QString& name, const QVariant& value);
  bool syncBoardWidth(const QVariant& value);
  bool syncBoardHeight(const QVariant& value);
  bool syncBoardPixelFormat(const QVariant& value);
  bool syncBoardScanType(const QVariant& value);
  bool syncBoardTapGeometry(const QVariant& value);
  static bool matchesTapGeometry(const QString& cameraText, const QString& name);
  // The board model's parameter-changed callback; the context is this object.
  static void onBoardParamChanged(void* context, ZunBoardParam* param);

 signals:
  void signal_command_status(QString text, int level);
  void signal_Image_Switch_sizeAndType();

 private:
  // Writes a position or value to the record of `id`; false with no record.
  bool write(uint32_t id, int value, const char* failure);
  PropertyThread* thread_;
};
