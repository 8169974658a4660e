/*
 * Translates device result codes through a fixed table.
 */
#include "board_status.h"

#include "Grabcore.h"

int ToBoardStatus(int deviceResult) {
  struct Entry {
    int result;
    int status;
  };
  static constexpr Entry kTable[] = {
      {0, VORN_STATUS_SUCCESS},          {1, VORN_STATUS_INVALID_ARGUMENT},
      {2, VORN_STATUS_BUFFER_TOO_SMALL}, {4, VORN_STATUS_INSUFFICIENT_MEMORY},
      {5, VORN_STATUS_INVALID_HANDLE},   {6, VORN_STATUS_BOARD_IN_USE},
      {7, VORN_STATUS_TIMEOUT},
  };
  for (const auto& e : kTable)
    if (e.result == deviceResult) return e.status;
  // Codes without an entry, such as 3 or a negative number, become the general failure status.
  return VORN_STATUS_FAILURE;
}
