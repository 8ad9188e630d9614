#pragma once
// Starting the other program, as a shell would: on its own (the caller neither
// waits for it nor is told when it ends), its standard input on the null
// device, its standard output and error into a log the caller names (or the
// null device). It inherits none of the caller's instance locks or link
// sockets, since this library opens all of them close-on-exec.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The new process's id, or nullopt when it could not be started. Its
// standard output and error both go to the first of `logs` that opens, its
// folder made when missing: a log of the caller's own by its name, emptied
// first (OpenLogToWrite: an earlier start's log is replaced, so it never grows
// past one run's); to the null device when none is given or none opens.
// *log (when given) names the one taken, empty for none. Nothing is started
// once a termination signal came: the program that ends on it starts no
// other (a shutdown or a logout would find it running).
std::optional<int64_t> StartProgram(const QString& path, const QStringList& arguments, const QStringList& logs = {},
                                    QString* log = nullptr);
