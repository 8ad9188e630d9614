// FTP retrieval against a real FTP server on 127.0.0.1: anonymous login, working
// folders, whole and resumed downloads, the local-file rules, failures that
// must end within their time-outs, and the loopback-only guard (with a resolver
// that logs every name the program looks up).

#include "platform/net/ftp_client.h"
#include "platform/rtl/file_guard.h"
#include "tests/platform/loopback_guard_scope.h"
#include "tests/support/ftp_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Every byte value, in an order that no shifted copy repeats.
QByteArray Pattern(int size, int seed) {
  QByteArray out(size, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(seed);
  for (int i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}

QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

class FtpClient : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    ftp.Host = TFtpTestServer::Host();
    ftp.Port = server.Port();
    ftp.Username = QStringLiteral("anonymous");
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << "server log:\n" << server.ServerLog().toStdString();
  }
  QString Local(const QString& name) const { return local.path() + u'/' + name; }

  TFtpTestServer server;
  QTemporaryDir local;
  TFtpClient ftp;
};

TEST_F(FtpClient, AnAnonymousLoginDownloadsWholeFilesFromTheWorkingFolder) {
  const QByteArray data = Pattern(300000, 1);  // several transfer chunks
  ASSERT_TRUE(server.Put(QStringLiteral("pub/trace1.trc"), data));
  ASSERT_TRUE(server.Put(QStringLiteral("trace1.trc"), QByteArrayLiteral("the login folder's file")));
  ASSERT_TRUE(server.Put(QStringLiteral("pub/empty.trc"), QByteArray()));
  ASSERT_TRUE(server.Put(QStringLiteral("pub/two words#1.trc"), QByteArrayLiteral("escaped")));

  EXPECT_FALSE(ftp.Get(QStringLiteral("trace1.trc"), Local(QStringLiteral("early")), false, true));
  EXPECT_FALSE(QFile::exists(Local(QStringLiteral("early")))) << "nothing before Connect";

  ASSERT_TRUE(ftp.Connect()) << ftp.LastError().toStdString();
  EXPECT_TRUE(ftp.Connected());
  ASSERT_TRUE(ftp.Get(QStringLiteral("trace1.trc"), Local(QStringLiteral("root.trc")), false, true));
  EXPECT_EQ(ReadAll(Local(QStringLiteral("root.trc"))), QByteArrayLiteral("the login folder's file"));

  ASSERT_TRUE(ftp.ChangeDir(QStringLiteral("pub/"))) << ftp.LastError().toStdString();
  ASSERT_TRUE(ftp.Get(QStringLiteral("trace1.trc"), Local(QStringLiteral("pub.trc")), false, true))
      << ftp.LastError().toStdString();
  EXPECT_TRUE(ReadAll(Local(QStringLiteral("pub.trc"))) == data) << "the bytes of pub/trace1.trc, unchanged";

  ASSERT_TRUE(ftp.Get(QStringLiteral("empty.trc"), Local(QStringLiteral("empty.trc")), false, true));
  EXPECT_TRUE(QFile::exists(Local(QStringLiteral("empty.trc")))) << "an empty file still arrives";
  EXPECT_EQ(QFile(Local(QStringLiteral("empty.trc"))).size(), 0);

  ASSERT_TRUE(ftp.Get(QStringLiteral("two words#1.trc"), Local(QStringLiteral("escaped.trc")), false, true))
      << ftp.LastError().toStdString();
  EXPECT_EQ(ReadAll(Local(QStringLiteral("escaped.trc"))), QByteArrayLiteral("escaped"));

  ftp.Disconnect();
  EXPECT_FALSE(ftp.Connected());
}

TEST_F(FtpClient, AnExistingLocalFileIsResumedReplacedOrLeftAloneAsAsked) {
  const QByteArray remote = Pattern(200000, 2);
  ASSERT_TRUE(server.Put(QStringLiteral("pub/trace2.trc"), remote));
  ASSERT_TRUE(ftp.Connect()) << ftp.LastError().toStdString();
  ASSERT_TRUE(ftp.ChangeDir(QStringLiteral("pub")));

  // Local bytes differ from the remote ones, so a resumed file shows which bytes
  // were kept and which were fetched.
  struct TCase {
    const char* what;
    int localSize;
    bool canOverwrite;
    bool resume;
    bool ok;
    QByteArray expected;  // the local file afterwards
  };
  const QByteArray x70000(70000, 'X');
  const TCase cases[] = {
      {"a partial file is completed", 70000, false, true, true, x70000 + remote.mid(70000)},
      {"a file as large as the remote one is complete", 200000, false, true, true, QByteArray(200000, 'X')},
      {"a larger file cannot be resumed", 200001, false, true, false, QByteArray(200001, 'X')},
      {"without resume a file is never overwritten", 10, false, false, false, QByteArray(10, 'X')},
      {"unless overwriting is allowed", 10, true, false, true, remote},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = Local(QStringLiteral("case%1.trc").arg(n++));
    WriteAll(name, QByteArray(c.localSize, 'X'));
    // Overwriting is allowed for a file the user chose to replace.
    if (c.canOverwrite) NoteReplaceConfirmed(name);
    EXPECT_EQ(ftp.Get(QStringLiteral("trace2.trc"), name, c.canOverwrite, c.resume), c.ok)
        << ftp.LastError().toStdString();
    if (!c.ok) {
      EXPECT_FALSE(ftp.LastError().isEmpty());
    }
    const QByteArray after = ReadAll(name);
    EXPECT_EQ(after.size(), c.expected.size());
    EXPECT_TRUE(after == c.expected);
  }
}

TEST_F(FtpClient, FailuresAreReportedAndBounded) {
  ASSERT_TRUE(ftp.Connect());
  ASSERT_TRUE(ftp.ChangeDir(QStringLiteral("pub/")));
  const QString missing = Local(QStringLiteral("missing.trc"));
  EXPECT_FALSE(ftp.Get(QStringLiteral("missing.trc"), missing, false, true));
  EXPECT_FALSE(ftp.LastError().isEmpty());
  EXPECT_FALSE(QFile::exists(missing)) << "no local file for a file the server does not have";

  EXPECT_FALSE(ftp.ChangeDir(QStringLiteral("nowhere/")));
  ASSERT_TRUE(server.Put(QStringLiteral("pub/still.trc"), QByteArrayLiteral("still in pub")));
  ASSERT_TRUE(ftp.Get(QStringLiteral("still.trc"), Local(QStringLiteral("still.trc")), false, true))
      << "a refused folder change keeps the working folder";
  EXPECT_EQ(ReadAll(Local(QStringLiteral("still.trc"))), QByteArrayLiteral("still in pub"));

  // Servers that cannot serve: each Connect must fail, and end by its time-outs
  // (a hang here is the fault).
  TSilentTcpListener silent;
  ASSERT_TRUE(silent.Ok());
  struct TCase {
    const char* what;
    uint16_t port;
  };
  const TCase cases[] = {
      {"nothing listens", UnusedLoopbackPort()},
      {"connected but never greeted", silent.Port()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFtpClient other;
    other.Host = TFtpTestServer::Host();
    other.Port = c.port;
    other.Username = QStringLiteral("anonymous");
    other.Timeouts.ConnectMs = 2000;
    other.Timeouts.ResponseSeconds = 1;
    other.Timeouts.LowSpeedSeconds = 1;
    EXPECT_FALSE(other.Connect());
    EXPECT_FALSE(other.Connected());
    EXPECT_FALSE(other.LastError().isEmpty());
    EXPECT_FALSE(other.ChangeDir(QStringLiteral("pub/"))) << "nothing works without a connection";
  }
}

using loopback_guard_scope::TEnvironmentScope;
using loopback_guard_scope::TLoggedWarnings;
using loopback_guard_scope::TLoopbackOnlyScope;

TEST_F(FtpClient, TheLoopbackGuardRefusesOtherHostsBeforeAnythingIsSentAndTheLoopbackServerStillServes) {
  TLoopbackOnlyScope guard("1");
  // A radar's address on its own network (where the backup fetch goes), another
  // private range, a public address, the IPv6 loopback (outside 127.0.0.0/8 too)
  // and a name, whose look-up alone could leave the machine. Each is refused
  // before curl starts: nothing is sent.
  for (const char* host : {"192.168.4.1", "10.20.30.40", "8.8.8.8", "::1", "radar.example"}) {  // refusals: nothing is sent
    SCOPED_TRACE(host);
    const TLoggedWarnings warnings;
    TFtpClient other;
    other.Host = QString::fromLatin1(host);
    other.Username = QStringLiteral("anonymous");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(other.Connect());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "refused, not tried";
    EXPECT_FALSE(other.Connected());
    EXPECT_EQ(other.LastError(), QStringLiteral("Connection to %1 port 21 refused: GPR_LOOPBACK_ONLY is set")
                                     .arg(QString::fromLatin1(host)));
    ASSERT_EQ(TLoggedWarnings::Texts().size(), 1u);
    const QString logged = QStringLiteral("FTP connection to %1 port 21 refused: GPR_LOOPBACK_ONLY is set");
    EXPECT_TRUE(TLoggedWarnings::Texts()[0].startsWith(logged.arg(QString::fromLatin1(host))))
        << TLoggedWarnings::Texts()[0].toStdString();
  }

  const QByteArray data = Pattern(70000, 9);
  ASSERT_TRUE(server.Put(QStringLiteral("pub/trace3.trc"), data));
  const TLoggedWarnings warnings;
  ASSERT_TRUE(ftp.Connect()) << ftp.LastError().toStdString();
  ASSERT_TRUE(ftp.ChangeDir(QStringLiteral("pub/")));
  ASSERT_TRUE(ftp.Get(QStringLiteral("trace3.trc"), Local(QStringLiteral("trace3.trc")), false, false))
      << ftp.LastError().toStdString();
  EXPECT_EQ(ReadAll(Local(QStringLiteral("trace3.trc"))), data);
  EXPECT_TRUE(TLoggedWarnings::Texts().empty()) << "nothing refused on 127.0.0.1";
}

// The names looked up through the C library's resolver by this program.
std::vector<std::string> LookedUpNames();

TEST_F(FtpClient, UnderTheGuardAProxyFromTheEnvironmentIsNeitherUsedNorLookedUpAndTheLogSaysSo) {
  // A proxy is a connection to another host than the one asked for, and curl
  // looks its name up before it asks for a socket. ".invalid" names never
  // resolve; the resolver here answers them without asking a name server.
  TLoopbackOnlyScope guard("1");
  const QByteArray data = Pattern(30000, 4);
  ASSERT_TRUE(server.Put(QStringLiteral("pub/trace1.trc"), data));
  struct TCase {
    const char* variable;
    const char* proxy;
  };
  const TCase cases[] = {
      {"ftp_proxy", "http://proxy.gpr-test.invalid:3128"},
      {"FTP_PROXY", "http://proxy.gpr-test.invalid:8080"},
      {"all_proxy", "socks5h://proxy.gpr-test.invalid:1080"},
      {"ALL_PROXY", "socks5://proxy.gpr-test.invalid:1080"},
      // On this machine, but outside 127.0.0.0/8.
      {"ftp_proxy", "http://[::1]:9"},
  };
  int caseNumber = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.variable + std::string("=") + c.proxy);
    ++caseNumber;
    std::vector<std::unique_ptr<TEnvironmentScope>> environment;
    for (const char* variable : {"ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
      environment.push_back(std::make_unique<TEnvironmentScope>(
          variable, std::string(variable) == c.variable ? c.proxy : nullptr));
    const size_t lookedUpBefore = LookedUpNames().size();
    const TLoggedWarnings warnings;
    TFtpClient client;
    client.Host = TFtpTestServer::Host();
    client.Port = server.Port();
    client.Username = QStringLiteral("anonymous");
    ASSERT_TRUE(client.Connect()) << client.LastError().toStdString();
    ASSERT_TRUE(client.ChangeDir(QStringLiteral("pub/"))) << client.LastError().toStdString();
    const QString local = Local(QStringLiteral("trace1_%1.trc").arg(caseNumber));
    ASSERT_TRUE(client.Get(QStringLiteral("trace1.trc"), local, false, false)) << client.LastError().toStdString();
    EXPECT_EQ(ReadAll(local), data) << "fetched straight from the loopback server";
    const std::vector<std::string> names = LookedUpNames();
    for (size_t i = lookedUpBefore; i < names.size(); ++i)
      EXPECT_EQ(names[i].find("proxy.gpr-test.invalid"), std::string::npos) << "looked up: " << names[i];
    const QString logged = QStringLiteral("FTP proxy %1 from %2 not used: GPR_LOOPBACK_ONLY is set")
                               .arg(QString::fromLatin1(c.proxy), QString::fromLatin1(c.variable));
    EXPECT_EQ(TLoggedWarnings::Texts(), std::vector<QString>{logged});
  }
}

}  // namespace

namespace {

std::mutex& LookUpLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::string>& LookUps() {
  static std::vector<std::string> names;
  return names;
}

std::vector<std::string> LookedUpNames() {
  const std::lock_guard guard(LookUpLock());
  return LookUps();
}

}  // namespace

// The resolver every library of this program calls (curl looks names up on a
// thread of its own): it logs each name and hands it to the C library's, except
// a name of the reserved ".invalid" domain, which it answers as unknown itself,
// so that no name server is asked even when a client looks one up.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
  if (node) {
    const std::lock_guard guard(LookUpLock());
    LookUps().emplace_back(node);
  }
  const std::string name = node ? node : "";
  if (name.size() >= 8 && name.compare(name.size() - 8, 8, ".invalid") == 0) return EAI_NONAME;
  using TGetAddrInfo = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const auto next = reinterpret_cast<TGetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return next ? next(node, service, hints, result) : EAI_FAIL;
}
