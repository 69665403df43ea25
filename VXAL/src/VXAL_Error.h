#pragma once
// Results of the engine's flat interface and its last-error text.
#include <cstdint>

enum : uint32_t {
    VXAL_OK = 0,
    VXAL_ERR_FAILED = 1,
    VXAL_ERR_NOT_INITIALISED = 2,
    VXAL_ERR_NULL_POINTER = 3,
    VXAL_ERR_NOT_ALLOWED = 4,
    VXAL_ERR_NO_SUCH_OBJECT = 5,
    VXAL_ERR_NO_SUCH_INSTANCE = 6,
    VXAL_ERR_BAD_VALUE = 7,
    VXAL_NOTHING_LEFT = 8, // a pop found nothing; not an error
};

// Formats the message into the 1024-byte last-error text (cut to fit) and returns the code.
// Texts from outside (paths, device names) go in as arguments, never as the format.
uint32_t VXAL_SetError(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* VXAL_GetLastError();

// Takes and clears the device layer's error; logs the report at level 2 when there was one.
// Returns the error number.
int VXAL_CheckALError(const char* step, const char* file, const char* function, int line);
