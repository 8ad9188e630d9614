#pragma once
// Processes of the test program itself that write one shared file at the same
// time, as the two programs do. Each is the test program run with a single
// test's filter and a role in its environment: the test, run so, plays its
// role (Role() is not empty) instead of checking. A peer says "ready" once it
// is up and waits for "go" on its standard input, so that all begin together,
// then reports each write on a line of its own and ends.

#include "platform/rtl/replacing_file.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace merging_peers {

inline constexpr char kRoleVariable[] = "GPR_MERGING_PEER";

// The role this process plays, its fields as the test gave them; empty in the
// test itself.
inline QStringList Role() {
  const QString role = qEnvironmentVariable(kRoleVariable);
  return role.isEmpty() ? QStringList() : role.split(u'|');
}

// In a peer: one line to the test.
inline void Report(const QString& line) {
  std::fputs((line + u'\n').toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

// In a peer: tells the test it is up and waits for the word to begin.
inline void AwaitGo() {
  Report(QStringLiteral("ready"));
  std::string line;
  std::getline(std::cin, line);
}

// In a peer: holds the merge lock of file's folder, as a program in the middle
// of its merge, from the go until its standard input ends or it is killed;
// says "held" once it has it.
inline void HoldMergeLock(const QString& file) {
  AwaitGo();
  const TMergeLock lock(file);
  Report(QStringLiteral("held"));
  std::string line;
  std::getline(std::cin, line);
}

// A peer as the test sees it.
class TPeer {
public:
  // Starts the test program with testFilter ("Suite.Test") and the role's
  // fields; QProcess::NotRunning after a failed start.
  TPeer(const QString& testFilter, const QStringList& role) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRoleVariable), role.join(u'|'));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testFilter});
    process_.waitForStarted(kPatienceMs);
  }
  ~TPeer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(kPatienceMs);
  }
  TPeer(const TPeer&) = delete;
  TPeer& operator=(const TPeer&) = delete;

  // Waits until the peer reported line (false: it ended or the patience ran out first).
  bool WaitFor(const QString& line) {
    while (!lines_.contains(line)) {
      if (process_.state() == QProcess::NotRunning) return false;
      if (!process_.waitForReadyRead(kPatienceMs)) {
        Take();
        return lines_.contains(line);
      }
      Take();
    }
    return true;
  }
  void Go() {
    process_.write("go\n");
    process_.waitForBytesWritten(kPatienceMs);
  }
  // Waits for the peer's end: true when it ended of itself with exit code 0.
  bool Finish() {
    const bool ended = process_.waitForFinished(kPatienceMs);
    Take();
    return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }
  QProcess& Process() { return process_; }
  // Every line the peer reported so far (besides the test program's own).
  const QStringList& Lines() const { return lines_; }
  QString Errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
  void Take() {
    partial_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
    const qsizetype end = partial_.lastIndexOf(u'\n');
    if (end < 0) return;
    lines_ += partial_.left(end).split(u'\n');
    partial_.remove(0, end + 1);
  }

  QProcess process_;
  QString partial_;
  QStringList lines_;
};

// Starts a peer that plays role "hold" (HoldMergeLock of file) and waits
// until it holds the lock. Asserts that it does.
inline void StartHolder(const QString& testFilter, const QString& file, std::unique_ptr<TPeer>& holder) {
  holder = std::make_unique<TPeer>(testFilter, QStringList{QStringLiteral("hold"), file});
  ASSERT_TRUE(holder->WaitFor(QStringLiteral("ready"))) << holder->Errors().toStdString();
  holder->Go();
  ASSERT_TRUE(holder->WaitFor(QStringLiteral("held"))) << holder->Errors().toStdString();
}

// The merge lock's patience, shortened for a test's scope.
class TMergeLockPatience {
public:
  explicit TMergeLockPatience(std::chrono::milliseconds patience) : before_(SetMergeLockPatience(patience)) {}
  ~TMergeLockPatience() { SetMergeLockPatience(before_); }
  TMergeLockPatience(const TMergeLockPatience&) = delete;
  TMergeLockPatience& operator=(const TMergeLockPatience&) = delete;

private:
  std::chrono::milliseconds before_;
};

// Starts one peer per role, waits until each is up, then lets all begin at
// once and waits for their ends. Asserts that each started, was ready and
// ended well.
inline void RunTogether(const QString& testFilter, const std::vector<QStringList>& roles,
                        std::vector<std::unique_ptr<TPeer>>& peers) {
  for (const QStringList& role : roles) {
    peers.push_back(std::make_unique<TPeer>(testFilter, role));
    QProcess& started = peers.back()->Process();
    ASSERT_NE(started.state(), QProcess::NotRunning) << started.errorString().toStdString();
  }
  for (const auto& peer : peers) ASSERT_TRUE(peer->WaitFor(QStringLiteral("ready"))) << peer->Errors().toStdString();
  for (const auto& peer : peers) peer->Go();
  for (const auto& peer : peers) ASSERT_TRUE(peer->Finish()) << peer->Errors().toStdString();
}

}  // namespace merging_peers
