#include "platform/dos_errors.h"

#include <cerrno>

namespace miralux::platform {

uint16_t DosErrorNumber(int err) {
  switch (err) {
    case ENOENT: return kDosErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kDosErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return kDosErrorAccessDenied;
    case ENOMEM:
    case EAGAIN:
    case E2BIG: return kDosErrorNotEnoughMemory;
    case ENOEXEC: return kDosErrorInvalidFormat;
    case EIO: return kDosErrorGeneralFailure;  // the disk failed to read or write
    default: return kDosErrorInvalidFunction;
  }
}

uint16_t DosErrorNumber(FileError error) {
  switch (error) {
    case FileError::None: return 0;
    case FileError::NotFound: return kDosErrorFileNotFound;
    case FileError::InvalidPath: return kDosErrorPathNotFound;
    case FileError::AccessDenied: return kDosErrorAccessDenied;
    case FileError::Other: return kDosErrorGeneralFailure;
  }
  return kDosErrorGeneralFailure;
}

std::string StartFailureMessage(uint16_t dos_error) {
  std::string message = "Erreur DOS n\xF8 " + std::to_string(dos_error);  // "n°"
  if (dos_error == kDosErrorFileNotFound) message += " : fichier non trouv\x82";
  if (dos_error == kDosErrorNotEnoughMemory) message += " : pas assez de m\x82moire";
  return message;
}

}  // namespace miralux::platform
