// The one mapping of the device layers' small result codes to API statuses.
#pragma once

int ToBoardStatus(int deviceResult);
