#pragma once
// The exceptions of the library: plain errors carrying a text, and the user-facing EMsgError.

#include <QString>
#include <stdexcept>

namespace arap::client {

// A plain error with a message for the user (server error texts, conversion errors).
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The connection to the application server could not be made or broke.
class ConnectionLost : public AppError {
public:
    using AppError::AppError;
};

// An operation stopped with a message meant for the user; shown in a "提示" box with the error icon.
class EMsgError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace arap::client
