#pragma once
// The platform's exception classes. Handlers let them escape; the platform
// catches them where it delivered the event and shows them in the error box.
#include "System.h"
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(const String &message);
    const String &Message() const { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    String message_;
    std::string utf8_;
};

// A file that exists could not be opened for reading.
class EFOpenError : public Exception {
public:
    EFOpenError(const String &path, const String &reason);
};

// A file could not be created or replaced.
class EFCreateError : public Exception {
public:
    EFCreateError(const String &path, const String &reason);
};

// Fewer bytes than asked for reached the file (a full disk, an I/O error).
class EWriteError : public Exception {
public:
    EWriteError(const String &path, const String &reason);
};

// The settings file refused a write.
class EIniFileException : public Exception {
public:
    EIniFileException(const String &path, const String &reason);
};

// A text too large for a memo's capacity.
class EMemoCapacityError : public Exception {
public:
    EMemoCapacityError(const String &path, long long capacity);
};

// The system's reason for errno, as one line of text.
String SystemErrorText(int errorNumber);
