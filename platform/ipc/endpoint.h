#pragma once
// The main window of a program as the other processes see it: a Unix-domain
// socket named after the window's class (program_link.h) in the runtime
// folder (runtime_folder.h). FindWindow is a connect that
// succeeds; SendCopyData and ActivateWindow send one request (copy_data.h) and
// wait for its answer.
//
// Threads: endpoints are bound, served and destroyed on the user-interface
// thread. A bound endpoint is served by that thread's event loop (socket
// notifiers), so bind it after the application object exists; until the loop
// runs, requests wait in the socket. The handlers run on that thread and may
// show modal windows. FindWindow, SendCopyData and ActivateWindow may run on
// any thread.
//
// Waiting: SendCopyData and ActivateWindow wait without a time-out, like a
// sent window message. On the user-interface thread they serve, while they
// wait, the requests that arrive for this process's own endpoints, so a chain
// of sends (A to B, B back to A before answering) cannot deadlock. On the
// thread that set it, a wait also watches what SetAnswerWaitWatch gives (a
// termination signal): once that says the program ends, the answer is
// waited for AnswerGraceAtSignal more at most, then the wait ends without it,
// so that the other program never holds this one's end.
//
// Trust: the folder is private to the user, and a connection from a process of
// another user (SO_PEERCRED) is closed unanswered.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TIpcEndpoint {
public:
  explicit TIpcEndpoint(const QString& className);
  // Stops serving and removes the socket file (unless another endpoint has
  // replaced it since).
  ~TIpcEndpoint();
  TIpcEndpoint(const TIpcEndpoint&) = delete;
  TIpcEndpoint& operator=(const TIpcEndpoint&) = delete;

  // Binds the socket. A socket file nobody answers on (left by a program that
  // ended without removing it) is replaced; a live one is not. False with
  // Error() set when the endpoint cannot be bound.
  bool Bind();
  bool Bound() const;
  const QString& ClassName() const;
  const QString& Error() const;

  // A copy-data request: (code, bytes) -> the result the sender gets. Without a
  // handler the result is 0.
  std::function<int64_t(uint64_t code, const QByteArray& bytes)> OnCopyData;
  // Raise and focus the window.
  std::function<void()> OnActivate;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

// The socket path of a class in the runtime folder, or empty with *error set
// (refused folder, unusable name, a path longer than a socket address holds:
// such a path is never shortened).
QString IpcEndpointPath(const QString& className, QString* error = nullptr);

// What the waits for an answer on one thread (the user-interface thread, the
// one that sets it) watch besides the link's sockets.
struct TAnswerWaitWatch {
  // Readable when Ending has something to take (the termination signals'
  // pipe); -1 for none.
  int WakeFd = -1;
  // Takes what woke the wait (it must empty WakeFd) and tells whether the
  // program ends. Asked after every wake-up of a wait, its interruptions too.
  std::function<bool()> Ending;
};
// Replaces the watch, for the calling thread's waits; an empty one ends it.
void SetAnswerWaitWatch(TAnswerWaitWatch watch);
// How long a wait still takes the answer once the program ends: a request
// the other program is serving is mostly answered by then.
inline constexpr std::chrono::milliseconds AnswerGraceAtSignal{5000};

// True when an endpoint of `className` is bound and accepts connections.
bool FindWindow(const QString& className);
// The handler's result; nullopt when no endpoint answers, the connection
// broke before the answer, or the wait was ended. serve, when given, runs on
// the waiting thread at least every AnswerServePeriod while it waits (a
// program that keeps its windows painted and its commands taken meanwhile);
// false from it ends the wait without the answer.
std::optional<int64_t> SendCopyData(const QString& className, uint64_t code, const QByteArray& bytes,
                                    const std::function<bool()>& serve = {});
inline constexpr std::chrono::milliseconds AnswerServePeriod{40};
// True when the endpoint took the request (its handler has run).
bool ActivateWindow(const QString& className);
