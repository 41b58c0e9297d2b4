#pragma once

// Internal to the platform library: turns libjpeg's fatal errors into a
// return instead of the library's default exit().

#include <QString>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vigilor::jpeg {

// libjpeg calls error_exit and expects it not to return. We jump back to the
// setjmp of the function that drives the codec; that function must hold no
// object with a destructor between its setjmp and its calls into libjpeg.
struct ErrorTrap {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
};

inline void ErrorExitToTrap(j_common_ptr cinfo) {
  // err is the first member of ErrorTrap, so the pointer is the trap itself.
  auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

// Warnings (a corrupt byte here and there) are not worth a message box.
inline void IgnoreMessage(j_common_ptr /*unused*/, int /*unused*/) {}

inline jpeg_error_mgr* InstallTrap(ErrorTrap& trap) {
  jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
  manager->error_exit = ErrorExitToTrap;
  manager->emit_message = IgnoreMessage;
  return manager;
}

inline QString TrapText(const ErrorTrap& trap) { return QString::fromLocal8Bit(trap.message); }

}  // namespace vigilor::jpeg
