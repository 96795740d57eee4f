#pragma once
// Errors of file and internet operations, thrown by the code that reads and writes files
// and downloads, and logged by QM_Misc::LogException.
#include <stdexcept>
#include <string>

// A file could not be opened, read, written, renamed or removed.
class CFileException : public std::runtime_error {
public:
    explicit CFileException(const std::string& message, int cause = 0)
        : std::runtime_error(message), m_cause(cause) {}
    // The errno-style cause, 0 when unknown.
    int GetCause() const { return m_cause; }

private:
    int m_cause;
};

// An HTTP request failed: no connection, a bad status or a broken transfer.
class CInternetException : public std::runtime_error {
public:
    explicit CInternetException(const std::string& message, int code = 0)
        : std::runtime_error(message), m_code(code) {}
    // The HTTP status or transport error code, 0 when unknown.
    int GetCode() const { return m_code; }

private:
    int m_code;
};
