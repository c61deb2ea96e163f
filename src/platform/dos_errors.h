// The DOS error numbers messages show ("Erreur DOS n° 2", "Erreur disque
// n° 5"), and the Linux reasons they stand for.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace miralux::platform {

inline constexpr uint16_t kDosErrorInvalidFunction = 1;
inline constexpr uint16_t kDosErrorFileNotFound = 2;
inline constexpr uint16_t kDosErrorPathNotFound = 3;
inline constexpr uint16_t kDosErrorTooManyOpenFiles = 4;
inline constexpr uint16_t kDosErrorAccessDenied = 5;
inline constexpr uint16_t kDosErrorNotEnoughMemory = 8;
inline constexpr uint16_t kDosErrorInvalidFormat = 11;
inline constexpr uint16_t kDosErrorGeneralFailure = 31;

// The DOS error number of a Linux errno value.
uint16_t DosErrorNumber(int err);

// The DOS error number of a failed file service (0 for None).
uint16_t DosErrorNumber(FileError error);

// The line of a program that cannot be started (code page 437):
// "Erreur DOS n° N", with " : fichier non trouvé" for error 2 and
// " : pas assez de mémoire" for error 8.
std::string StartFailureMessage(uint16_t dos_error);

}  // namespace miralux::platform
