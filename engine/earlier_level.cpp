// The earlier engine level's counted entry for the sort utility.
#include "earlier_level.h"

#include "engine.h"

namespace engine {

namespace {

// Runs a counted sort job on one of two engines, DOS or OS/2, each built on first use and kept for
// the process.
Engine& earlier_engine(EarlierBuild build, NameResolver resolver) {
  // Constructed before either engine, so it is destroyed after them; both hold a reference to it.
  static PosixSystemServices services;
  // Set on every call, because both engines share these services and the last resolver would
  // otherwise persist.
  services.set_resolver(resolver);
  if (build == EarlierBuild::os2) {
    static Engine os2_engine(services, kEarlierOs2);
    return os2_engine;
  }
  static Engine dos_engine(services, kEarlierDos);
  return dos_engine;
}

}  // namespace

uint16_t earlier_level_c_s_2mains(EarlierBuild build, NameResolver resolver, const char* inputs,
                                  uint16_t inputs_length, const char* output, uint16_t output_length,
                                  const char* control, uint16_t control_length, uint32_t* count,
                                  uint16_t* status) {
  return earlier_engine(build, resolver)
      .c_s_2mains(inputs, inputs_length, output, output_length, control, control_length, count, status);
}

}  // namespace engine
