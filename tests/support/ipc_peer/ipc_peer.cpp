// A small program for the tests of the program links. It runs in the runtime
// folder its environment names ($XDG_RUNTIME_DIR) and reports on stdout, one
// line per event; it ends when its stdin closes (or it is killed).
//
//   lock <title>                 single-instance test: "first" (then holds the
//                                lock) or "second" (then exits 3)
//   serve <class> [<back>]       binds <class>, "ready"; answers copy-data with
//                                IpcPeerDigest, or, given <back>, first sends the
//                                same request to <back> and answers its result + 1;
//                                an activation prints "activate"
//   start <title> <class> <program> <args...>
//                                takes the lock, binds <class>, starts <program>
//                                through StartProgram, prints "child <pid>"
//   report <class> <args...>     sends <args> to <class> as copy-data (code =
//                                their number, the text = them joined by '\n')
//   linger                       waits (at most 60 s) to be killed
//   planning <class> [<back> <code>]
//                                the planning program's side: binds <class>,
//                                "ready"; prints "got <code> <text>" for each
//                                copy-data and answers 1; given <back>, first
//                                sends <code> with the same text to <back> and
//                                prints "back <result>" ("back none" without
//                                an answer); an activation prints "activate"
//   send <class> <code> [<text>] sends one copy-data request with the text the
//                                way the programs send it; prints "result <n>",
//                                or "none" when nobody answers
//   acquisition <class> <log> <delay ms> [<planning> [<go>]]
//                                the acquisition program as the planning program
//                                starts it (standard channels on the null
//                                device): waits <delay ms>, binds <class> and
//                                appends "ready" to the file <log>; then for each
//                                copy-data "got <code> <count> <text>" (the
//                                answer is the code, as a re-save answers 103),
//                                for an activation "activate"; ends after 120 s
//                                or when it is killed. Given <planning>, a re-save
//                                (103) first asks that class for the chain (104,
//                                the same text) and logs "chain <result>" (or
//                                "chain none"), then, given the file <go>, waits
//                                until it exists (at most 60 s); it answers 103
//                                when the chain was given (104), else -2 (the
//                                chain kept), and logs "answered <result>". The
//                                word in <go> changes that: "refuse" answers -1
//                                (a window kept) before the chain is asked for,
//                                "fail" answers -4 (the save failed) after it,
//                                "ending" answers -5 (the program ends on a
//                                termination signal) after it and then ends
//   silent <class> <log>         binds <class> and appends "ready" to <log>;
//                                each copy-data is logged "got <code>" and
//                                never answered (the peer waits 60 s, then
//                                ends without answering)
//   hold <file>...               a window of a running program holding each
//                                file in part (held_in_part_share.h): "held",
//                                then, on each line read, lets go of the next
//                                file and prints "released <n>"

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/held_in_part_share.h"
#include "platform/ipc/one_instance.h"
#include "platform/ipc/start_program.h"
#include "tests/support/ipc_peer/ipc_peer_protocol.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

void Say(const QByteArray& line) {
  std::fputs(line.constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Quits the loop when stdin reaches its end.
void QuitOnStdinEnd(QCoreApplication& application) {
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, [&application, notifier] {
    char buffer[256];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      notifier->setEnabled(false);
      application.quit();
    }
  });
}

int Lock(const QString& title) {
  if (!IsFirstInstance(title)) {
    Say("second");
    return IpcPeerSecondInstance;
  }
  Say("first");
  char buffer[256];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

std::unique_ptr<TIpcEndpoint> Bind(const QString& className) {
  auto endpoint = std::make_unique<TIpcEndpoint>(className);
  if (!endpoint->Bind()) {
    Say("error " + endpoint->Error().toUtf8());
    return nullptr;
  }
  return endpoint;
}

int Serve(QCoreApplication& application, const QString& className, const QString& back) {
  const auto endpoint = Bind(className);
  if (!endpoint) return 1;
  endpoint->OnCopyData = [back](uint64_t code, const QByteArray& bytes) -> int64_t {
    if (back.isEmpty()) return IpcPeerDigest(code, bytes);
    const auto result = SendCopyData(back, code, bytes);
    return result ? *result + 1 : -1;
  };
  endpoint->OnActivate = [] { Say("activate"); };
  QuitOnStdinEnd(application);
  Say("ready");
  return application.exec();
}

int Planning(QCoreApplication& application, const QString& className, const QString& back, uint64_t backCode) {
  const auto endpoint = Bind(className);
  if (!endpoint) return 1;
  endpoint->OnCopyData = [back, backCode](uint64_t code, const QByteArray& bytes) -> int64_t {
    Say("got " + QByteArray::number(static_cast<qulonglong>(code)) + ' ' + CopyDataText(bytes).toUtf8());
    Say("bytes " + QByteArray::number(bytes.size()));
    if (!back.isEmpty()) {
      const auto result = SendCopyData(back, backCode, bytes);
      Say(result ? "back " + QByteArray::number(static_cast<qlonglong>(*result)) : QByteArray("back none"));
    }
    return 1;
  };
  endpoint->OnActivate = [] { Say("activate"); };
  QuitOnStdinEnd(application);
  Say("ready");
  return application.exec();
}

void Append(const QString& logFile, const QByteArray& line) {
  QFile log(logFile);
  if (!log.open(QIODevice::Append)) return;
  log.write(line + '\n');
}

int Silent(const QString& className, const QString& logFile) {
  auto endpoint = std::make_unique<TIpcEndpoint>(className);
  if (!endpoint->Bind()) {
    Append(logFile, "error " + endpoint->Error().toUtf8());
    return 1;
  }
  endpoint->OnCopyData = [logFile](uint64_t code, const QByteArray&) -> int64_t {
    Append(logFile, "got " + QByteArray::number(static_cast<qulonglong>(code)));
    usleep(60 * 1000 * 1000);
    std::_Exit(0);
  };
  Append(logFile, "ready");
  QCoreApplication::exec();
  return 0;
}

// What the file <go> says the stand-in does with a re-save.
QByteArray GoWord(const QString& go) {
  QFile file(go);
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

int Acquisition(QCoreApplication& application, const QStringList& arguments) {
  const QString className = arguments.at(0);
  const QString logFile = arguments.at(1);
  const QString planning = arguments.value(3);
  const QString go = arguments.value(4);
  usleep(static_cast<useconds_t>(arguments.at(2).toUInt()) * 1000);
  auto endpoint = std::make_unique<TIpcEndpoint>(className);
  if (!endpoint->Bind()) {
    Append(logFile, "error " + endpoint->Error().toUtf8());
    return 1;
  }
  endpoint->OnCopyData = [logFile, planning, go](uint64_t code, const QByteArray& bytes) -> int64_t {
    Append(logFile, "got " + QByteArray::number(static_cast<qulonglong>(code)) + ' ' +
                        QByteArray::number(bytes.size()) + ' ' + CopyDataText(bytes).toUtf8());
    if (code != 103 || planning.isEmpty()) return static_cast<int64_t>(code);
    const auto say = [&](int64_t result) {
      Append(logFile, "answered " + QByteArray::number(static_cast<qlonglong>(result)));
      return result;
    };
    if (GoWord(go) == "refuse") return say(-1);
    const auto chain = SendCopyData(planning, 104, bytes);
    Append(logFile, chain ? "chain " + QByteArray::number(static_cast<qlonglong>(*chain)) : QByteArray("chain none"));
    for (int i = 0; !go.isEmpty() && i < 600 && !QFile::exists(go); ++i) usleep(100 * 1000);
    if (chain != 104) return say(-2);
    if (GoWord(go) == "ending") {
      // Its answer goes out before it ends, as the program's own end does.
      QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
      return say(-5);
    }
    return say(GoWord(go) == "fail" ? -4 : 103);
  };
  endpoint->OnActivate = [logFile] { Append(logFile, "activate"); };
  Append(logFile, "ready");
  QTimer::singleShot(120000, &application, &QCoreApplication::quit);
  return application.exec();
}

int Start(QCoreApplication& application, const QStringList& arguments) {
  if (!IsFirstInstance(arguments.at(0))) {
    Say("second");
    return IpcPeerSecondInstance;
  }
  const auto endpoint = Bind(arguments.at(1));
  if (!endpoint) return 1;
  const auto pid = StartProgram(arguments.at(2), arguments.mid(3));
  if (!pid) {
    Say("error start");
    return 1;
  }
  Say("child " + QByteArray::number(*pid));
  QuitOnStdinEnd(application);
  return application.exec();
}

int Hold(const QStringList& files) {
  std::vector<THeldInPartShare> holds;
  for (const QString& file : files) {
    holds.emplace_back(file);
    if (!holds.back().Holds()) {
      Say("error " + file.toUtf8());
      return 1;
    }
  }
  Say("held");
  char buffer[256];
  for (size_t released = 0; released < holds.size() && read(STDIN_FILENO, buffer, sizeof buffer) > 0;) {
    holds[released].Release();
    Say("released " + QByteArray::number(static_cast<qulonglong>(++released)));
  }
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments().mid(1);
  const QString mode = arguments.value(0);
  if (mode == u"lock" && arguments.size() == 2) return Lock(arguments.at(1));
  if (mode == u"serve" && arguments.size() >= 2) return Serve(application, arguments.at(1), arguments.value(2));
  if (mode == u"start" && arguments.size() >= 4) return Start(application, arguments.mid(1));
  if (mode == u"report" && arguments.size() >= 2) {
    const QStringList reported = arguments.mid(2);
    const auto result = SendCopyData(arguments.at(1), static_cast<uint64_t>(reported.size()),
                                     CopyDataTextBytes(reported.join(u'\n')));
    return result ? 0 : 1;
  }
  if (mode == u"planning" && (arguments.size() == 2 || arguments.size() == 4))
    return Planning(application, arguments.at(1), arguments.value(2), arguments.value(3).toULongLong());
  if (mode == u"send" && arguments.size() >= 3) {
    const auto result =
        SendCopyData(arguments.at(1), arguments.at(2).toULongLong(), CopyDataTextBytes(arguments.value(3)));
    Say(result ? "result " + QByteArray::number(static_cast<qlonglong>(*result)) : QByteArray("none"));
    return 0;
  }
  if (mode == u"acquisition" && arguments.size() >= 4 && arguments.size() <= 6)
    return Acquisition(application, arguments.mid(1));
  if (mode == u"hold" && arguments.size() >= 2) return Hold(arguments.mid(1));
  if (mode == u"silent" && arguments.size() == 3) return Silent(arguments.at(1), arguments.at(2));
  if (mode == u"linger") {
    for (int i = 0; i < 600; ++i) usleep(100 * 1000);
    return 0;
  }
  std::fputs("usage: ipc_peer lock|serve|start|report|linger|planning|send|acquisition|silent|hold ...\n", stderr);
  return 2;
}
