// A description that a camera or a board hands the layer for one of its own
// devices: a register it states longer than the layer can hold refuses the
// description, where reading or writing that register would end the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "internal.h"
#include "port_device.h"

namespace {

// A port with no device behind it: a read succeeds with every byte set to the letter A, and a
// write succeeds and leaves only its size, so a test can tell how many bytes an access carried.
class Memory final : public vornc::RegisterPort {
 public:
  // The vector is borrowed: the port ends up inside the device, and the test reads the sizes from
  // outside, so the vector must outlive that device.
  explicit Memory(std::vector<uint32_t>* writes) : writes_(writes) {}
  bool Read(uint64_t, uint32_t size, void* buffer, GError**) override {
    std::fill_n(static_cast<uint8_t*>(buffer), size, 'A');
    return true;
  }
  bool Write(uint64_t, uint32_t size, const void*, GError**) override {
    writes_->push_back(size);
    return true;
  }

 private:
  std::vector<uint32_t>* writes_;
};

// The length goes in as text, so a case can state a value such as -1 that an unsigned size could
// not carry. The register is read-write because the test writes it.
std::string Description(const std::string& length) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<RegisterDescription ModelName=\"M\" VendorName=\"V\" StandardNameSpace=\"None\" SchemaMajorVersion=\"1\" "
         "SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" MinorVersion=\"0\" "
         "SubMinorVersion=\"0\" ProductGuid=\"\" VersionGuid=\"\" xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n"
         "  <Category Name=\"Root\" NameSpace=\"Standard\"><pFeature>DeviceModelName</pFeature></Category>\n"
         "  <Group Comment=\"Device\">\n"
         "    <StringReg Name=\"DeviceModelName\" NameSpace=\"Standard\">\n"
         "      <Address>0x10</Address><Length>" +
         length +
         "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>\n"
         "    </StringReg>\n"
         "  </Group>\n"
         "  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n"
         "</RegisterDescription>\n";
}

TEST(PortDevice, ARegisterLongerThanTheLayerHoldsRefusesTheDescription) {
  struct Case {
    const char* length;
    bool opens;
  } const cases[] = {
      {"32", true},
      {"67108864", true},  // 64 MiB
      {"67108865", false},
      {"1200000000002", false},
      {"-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<uint32_t> writes;
    // Starting from ZUN_OK means a refused case passes only if the call itself stores the error.
    ZUN_STATUS status = ZUN_OK;
    ArvDevice* device = vornc::NewPortDevice(std::make_unique<Memory>(&writes), Description(c.length), &status);
    if (!c.opens) {
      EXPECT_EQ(device, nullptr);
      EXPECT_EQ(status, vornc::Status(ZUN_MODULE_PORT, ZUN_ERR_XML_PARSE));
      continue;
    }
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(status, ZUN_OK);
    // The register is written whole, through the port.
    ArvGcNode* node = arv_gc_get_node(arv_device_get_genicam(device), "DeviceModelName");
    GError* error = nullptr;
    arv_gc_string_set_value(ARV_GC_STRING(node), "X", &error);
    EXPECT_EQ(error, nullptr);
    g_clear_error(&error);
    // One entry means one write. For the length 32, the one-letter value must still go out as a
    // single access of 32 bytes, and for 67108864 as a single access of 64 MiB.
    EXPECT_EQ(writes, std::vector<uint32_t>{static_cast<uint32_t>(std::stoll(c.length))});
    g_object_unref(device);
  }
}

}  // namespace
