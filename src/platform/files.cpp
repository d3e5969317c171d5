/*
 * Gives each file error a short fixed message for display; the views returned point to string
 * literals, so they stay valid for as long as the program runs.
 */
#include "platform/files.h"

namespace horvil::platform {

std::string_view FileErrorText(FileError error) {
    switch (error) {
        case FileError::fileNotFound: return "File not found";
        case FileError::pathNotFound: return "Path not found";
        case FileError::tooManyOpenFiles: return "Too many open files";
        case FileError::accessDenied: return "Access denied";
        case FileError::invalidHandle: return "Invalid handle";
        case FileError::invalidDrive: return "Invalid drive specified";
        case FileError::fileExists: return "File exists";
        case FileError::invalidName: return "Invalid file name";
        case FileError::diskFull: return "Insufficient disk space";
        case FileError::ioError: return "General failure";
    }
    // Reached only by a value that matches no enumerator, so the function still returns a text
    // then.
    return "General failure";
}

}  // namespace horvil::platform
