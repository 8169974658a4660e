// Status texts: module and status names with a description.
#include "internal.h"

namespace {

// Indexed by module number, so the order matters; entry 0 also serves for numbers past the end.
constexpr const char* kModules[] = {"Unknown", "Acquisition", "Buffer", "Log", "Manager", "Stream", "Parameter",
                                    "Port", "EventInfo", "Feature", "View", "Board"};

struct Code {
  int code;
  const char* name;
  const char* description;
};

// Looked up by the code field, not by position, so rows may stand in any order. Each code must
// appear once, since the search takes the last match.
constexpr Code kCodes[] = {
    {0, "Success", "The operation succeeded"},
    {1, "InvalidHandle", "The handle is not valid"},
    {2, "NoResource", "A requested or required resource is not available"},
    {3, "BufferTooSmall", "The caller's buffer is too small"},
    {4, "ResourceMissing", "A requested or required resource is missing"},
    {5, "NotInitialized", "The library is not initialised"},
    {6, "InvalidId", "The device index is out of range"},
    {7, "PortUnavailable", "The port is not available"},
    {8, "NoXml", "No description file of the camera was found"},
    {9, "AccessDenied", "The camera cannot be accessed"},
    {10, "PermissionDenied", "Access to the camera was refused"},
    {11, "NoRegistry", "The software registry was not found"},
    {12, "XmlParse", "The camera's description file cannot be parsed"},
    {13, "InvalidParameter", "An argument is not valid"},
    {14, "InvalidFeature", "The feature name is not valid"},
    {15, "IncompatibleFeature", "The feature is of another type"},
    {16, "Timeout", "No answer before the time-out"},
    {17, "CommandCollision", "Command collision"},
    {18, "OutOfRange", "The value is out of range"},
    {19, "CommandNotAllowed", "The command is not allowed"},
    {20, "CommandParse", "The command cannot be parsed"},
    {21, "WritePending", "A write is pending"},
    {22, "ArgumentOutOfRange", "An argument is out of range"},
    {23, "NotImplemented", "Not implemented"},
    {24, "NoMemory", "Out of memory"},
    {25, "IncompatibleArgument", "An argument does not suit the function"},
    {26, "StreamRunning", "The stream is running"},
    {27, "ReadOnly", "The value is read-only"},
    {28, "StreamOpen", "The stream is already open"},
    {29, "SystemError", "A system error occurred"},
    {30, "InvalidAddress", "The register address is not valid"},
    {31, "BadAlignment", "The register access is misaligned"},
    {32, "Busy", "The device is busy"},
    {33, "Removed", "The device was removed"},
    {34, "DeviceNotFound", "The device was not found"},
    {35, "BoardOpen", "The board is already open"},
    {36, "BoardNotOpen", "The board is not open"},
    {37, "WriteOnly", "The value is write-only"},
    {38, "ConnectionLost", "The connection between board and camera is lost"},
    {39, "Runtime", "Run-time error"},
    {40, "IoError", "Input/output error"},
    {41, "Overflow", "Buffer overflow"},
};

}  // namespace

using namespace vornc;

// Splits a status into module and code and copies out three texts. An unlisted code is no error:
// it gives "Unknown" and "Unknown status", and the return value reports only the copying. For
// example, 0x0070000C yields module 7, "Port", and code 12, "XmlParse".
extern "C" ZUN_STATUS ZunManGetStatusText(ZUN_STATUS status, char* name, uint32_t* nameSize, char* description,
                                          uint32_t* descriptionSize, char* module, uint32_t* moduleSize) {
  // Bits 20 to 23 hold the module, so the result lies within 0 to 15 whatever the input.
  const int moduleId = (static_cast<uint32_t>(status) >> 20) & 0xF;
  // The low 16 bits hold the code; bits 16 to 19 and 24 upwards are ignored.
  const int codeId = status & 0xFFFF;
  const Code* code = nullptr;
  // The pointer stays null for a number not in the table, such as 42.
  for (const Code& c : kCodes)
    if (c.code == codeId) code = &c;
  // Module numbers 12 to 15 can occur but have no name; the check keeps the index inside the
  // array.
  const char* moduleName = moduleId < static_cast<int>(std::size(kModules)) ? kModules[moduleId] : kModules[0];
  const ZUN_STATUS a = CopyText(code ? code->name : "Unknown", name, nameSize, ZUN_MODULE_MANAGER);
  const ZUN_STATUS b = CopyText(code ? code->description : "Unknown status", description, descriptionSize,
                                ZUN_MODULE_MANAGER);
  const ZUN_STATUS c = CopyText(moduleName, module, moduleSize, ZUN_MODULE_MANAGER);
  // All three copies have run by now, so a failed one does not keep the others from being tried.
  // The first nonzero result wins, in the order name, description, module.
  return a ? a : b ? b : c;
}
