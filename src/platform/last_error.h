#pragma once
// The error a failed system call left in errno, as an error code.
#include <cerrno>
#include <system_error>

namespace platform {

inline std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace platform
