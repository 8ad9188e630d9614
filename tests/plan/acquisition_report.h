#pragma once
// The acquisition program's report of a file it saved (cdFilesSaved, or
// cdReloadFile for a file Open In Talvorn sent it), as it reaches the
// planning program's main window: sent over the link by the peer program,
// in the test's runtime folder, answered with the code. The test target
// defines IPC_PEER_EXE.

#include "tests/support/patience.h"
#include "tests/support/ui_test_support.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

inline void ReportFromAcquisition(const QString& runtimeFolder, uint64_t code, const QString& file) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtimeFolder);
  QProcess peer;
  peer.setProcessEnvironment(env);
  peer.start(QStringLiteral(IPC_PEER_EXE),
             {QStringLiteral("send"), QStringLiteral("TViviraMainForm"), QString::number(code), file});
  ASSERT_TRUE(peer.waitForStarted(kPatienceMs));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return peer.state() == QProcess::NotRunning; }));
  ASSERT_EQ(peer.readAllStandardOutput(), "result " + QByteArray::number(code) + "\n");
}
