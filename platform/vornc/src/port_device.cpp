/*
 * Makes a register port and an XML description usable as an Aravis device by subclassing ArvDevice
 * in GObject's C style. NewPortDevice creates the instance, hands it the port and the text, then
 * builds the feature tree. Aravis reaches the port through the function table filled in
 * class_init, where register accesses become four-byte memory accesses. The instance owns port,
 * text and tree, and Finalize frees them.
 */
#include "port_device.h"

#include "internal.h"

// The parent must stay the first member, since the casts here treat a device pointer as a pointer
// to this struct. GObject allocates it without running C++ constructors, so the C++ members are
// held by pointer.
struct VorncPortDevice {
  ArvDevice parent;
  vornc::RegisterPort* port;
  std::string* xml;
  ArvGc* genicam;
};
struct VorncPortDeviceClass {
  ArvDeviceClass parent;
};

G_DEFINE_TYPE(VorncPortDevice, vornc_port_device, ARV_TYPE_DEVICE)

namespace {

VorncPortDevice* Self(ArvDevice* device) { return reinterpret_cast<VorncPortDevice*>(device); }

gboolean ReadMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error) {
  return Self(device)->port->Read(address, size, buffer, error);
}
gboolean WriteMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error) {
  return Self(device)->port->Write(address, size, buffer, error);
}
gboolean ReadRegister(ArvDevice* device, guint64 address, guint32* value, GError** error) {
  return ReadMemory(device, address, 4, value, error);
}
gboolean WriteRegister(ArvDevice* device, guint64 address, guint32 value, GError** error) {
  return WriteMemory(device, address, 4, &value, error);
}
ArvGc* GetGenicam(ArvDevice* device) { return Self(device)->genicam; }
// The text returned is borrowed: it belongs to the device and goes with it.
const char* GetGenicamXml(ArvDevice* device, size_t* size) {
  *size = Self(device)->xml->size();
  return Self(device)->xml->c_str();
}

// The feature tree goes first, while the port still exists; it is null if parsing failed. The
// parent's finalize comes last because it leads to the instance itself being freed.
void Finalize(GObject* object) {
  auto* self = reinterpret_cast<VorncPortDevice*>(object);
  if (self->genicam) g_object_unref(self->genicam);
  delete self->port;
  delete self->xml;
  G_OBJECT_CLASS(vornc_port_device_parent_class)->finalize(object);
}

constexpr int64_t kLargestRegister = int64_t{64} << 20;

// Walks the tree depth-first and stops at the first bad length: 67108864 passes, 67108865 or -1
// fails.
bool LengthsBounded(ArvDomNode* node) {
  for (ArvDomNode* child = arv_dom_node_get_first_child(node); child; child = arv_dom_node_get_next_sibling(child)) {
    if (ARV_IS_GC_PROPERTY_NODE(child) && ARV_IS_GC_REGISTER_NODE(node) &&
        arv_gc_property_node_get_node_type(ARV_GC_PROPERTY_NODE(child)) == ARV_GC_PROPERTY_NODE_TYPE_LENGTH) {
      const int64_t length = arv_gc_property_node_get_int64(ARV_GC_PROPERTY_NODE(child), nullptr);
      if (length < 0 || length > kLargestRegister) return false;
    }
    if (!LengthsBounded(child)) return false;
  }
  return true;
}

}  // namespace

static void vornc_port_device_init(VorncPortDevice* self) {
  self->port = nullptr;
  self->xml = new std::string;
  self->genicam = nullptr;
}

static void vornc_port_device_class_init(VorncPortDeviceClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  ArvDeviceClass* device = ARV_DEVICE_CLASS(klass);
  device->get_genicam = GetGenicam;
  device->get_genicam_xml = GetGenicamXml;
  device->read_memory = ReadMemory;
  device->write_memory = WriteMemory;
  device->read_register = ReadRegister;
  device->write_register = WriteRegister;
}

namespace vornc {

ArvDevice* NewPortDevice(std::unique_ptr<RegisterPort> port, std::string xml, ZUN_STATUS* status) {
  auto* self = static_cast<VorncPortDevice*>(g_object_new(vornc_port_device_get_type(), nullptr));
  // The device owns the port from here, so the failure path's single unref frees it, the text and
  // any tree.
  self->port = port.release();
  *self->xml = std::move(xml);
  self->genicam = arv_gc_new(ARV_DEVICE(self), self->xml->data(), self->xml->size());
  if (!self->genicam || !RegisterLengthsBounded(self->genicam)) {
    g_object_unref(self);
    *status = Status(ZUN_MODULE_PORT, ZUN_ERR_XML_PARSE);
    return nullptr;
  }
  arv_gc_set_register_cache_policy(self->genicam, ARV_REGISTER_CACHE_POLICY_DISABLE);
  *status = ZUN_OK;
  return ARV_DEVICE(self);
}

RegisterPort* PortOf(ArvDevice* device) { return Self(device)->port; }

bool RegisterLengthsBounded(ArvGc* genicam) { return LengthsBounded(ARV_DOM_NODE(genicam)); }

}  // namespace vornc
