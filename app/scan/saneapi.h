// The SANE library, loaded with the dynamic loader on the first scanner question rather
// than at start: its backends and their libraries cost the start-up of a program that may
// never scan.
#pragma once

#include <sane/sane.h>

#include <QString>

struct SaneApi {
  SANE_Status (*init)(SANE_Int* version, SANE_Auth_Callback authorize);
  void (*exit)();
  SANE_Status (*get_devices)(const SANE_Device*** list, SANE_Bool localOnly);
  SANE_Status (*open)(SANE_String_Const name, SANE_Handle* handle);
  void (*close)(SANE_Handle handle);
  const SANE_Option_Descriptor* (*get_option_descriptor)(SANE_Handle handle, SANE_Int option);
  SANE_Status (*control_option)(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                void* value, SANE_Int* info);
  SANE_Status (*get_parameters)(SANE_Handle handle, SANE_Parameters* parameters);
  SANE_Status (*start)(SANE_Handle handle);
  SANE_Status (*read)(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length);
  void (*cancel)(SANE_Handle handle);
};

// The library's functions, loaded on the first call and kept for the rest of the run; null
// when the library or one of its functions cannot be found, with the loader's reason in
// *error.
const SaneApi* Sane(QString* error = nullptr);
