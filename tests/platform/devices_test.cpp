// Serial devices from a fake device tree: their names, ports and name texts by
// their USB units; the kernel's arrival and removal messages as notifications
// (a removed device keeps the name it had), also as they come from the kernel on
// the source's reader thread while others are injected; power events by the
// sleep signal.

#include "platform/devices/device_events.h"
#include "platform/devices/power_events.h"
#include "platform/devices/serial_devices.h"
#include "tests/support/fake_device_tree.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace devices_test {

// Written in the form ParseUsbIdText accepts. EnumerateSerialDevices gets it parsed, while
// TDeviceEventSource takes the text itself. The fake radars are added with 0xc251 and 0x9705, so
// those numbers and this text have to change together.
const QString kRadarId = QStringLiteral("VID_c251&PID_9705");

// The port as the acquisition program takes it from a friendly name.
QString PortOf(const QString& friendlyName) {
  // The first .* is greedy and runs up to the last opening parenthesis that still has a closing
  // one after it, so parentheses in a product text do no harm: "Radar (A) (/dev/ttyS0)" gives
  // "/dev/ttyS0".
  static const QRegularExpression lastParentheses(QStringLiteral(".*\\((.*)\\)"));
  // QString::replace works in place, hence the copy. A name without parentheses comes back
  // unchanged.
  return QString(friendlyName).replace(lastParentheses, QStringLiteral("\\1"));
}

TEST(SerialDevices, UsbIdTextsInAnyCase) {
  EXPECT_EQ(ParseUsbIdText(kRadarId), (TUsbId{0xc251, 0x9705}));
  // Neither the case of the letters nor text before and after the pair matters.
  EXPECT_EQ(ParseUsbIdText(QStringLiteral("usb\\vid_C251&pid_9705\\x")), (TUsbId{0xc251, 0x9705}));
  // Both halves are required, and a two-digit vendor number is refused rather than read as 0x00c2.
  EXPECT_FALSE(ParseUsbIdText(QStringLiteral("VID_c251")));
  EXPECT_FALSE(ParseUsbIdText(QStringLiteral("VID_c2&PID_9705")));
  // The hex digits come out in upper case whatever case the id text had. Without a USB id the
  // prefix is TTY in place of the vendor and product pair.
  EXPECT_EQ(DeviceInterfaceName(TUsbId{0xc251, 0x9705}, QStringLiteral("ttyACM0")),
            QStringLiteral("USB\\VID_C251&PID_9705\\ttyACM0"));
  EXPECT_EQ(DeviceInterfaceName(std::nullopt, QStringLiteral("ttyS0")), QStringLiteral("TTY\\ttyS0"));
}

TEST(SerialDevices, NamesByTheUsbUnitAndPortsFromTheNames) {
  TFakeDeviceTree tree;
  tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar CDC"));
  tree.AddUsbSerial(2, QStringLiteral("ttyUSB0"), 0x0403, 0x6001, QStringLiteral("FT232R USB UART"));
  // An empty product text: the expected name falls back to "Communications Port", the same as for
  // the board's port, which has no USB unit.
  tree.AddUsbSerial(3, QStringLiteral("ttyUSB1"), 0x0403, 0x6015, QString());
  tree.AddBoardSerial(QStringLiteral("ttyS0"));
  tree.AddVirtualTerminal(QStringLiteral("tty0"));
  const QString dev = tree.Roots().Dev;

  const std::vector<TSerialDevice> devices = EnumerateSerialDevices(tree.Roots(), ParseUsbIdText(kRadarId));
  // Must stop the test on a mismatch, because the loop below indexes expected by the size of
  // devices and a fifth device would read past its end.
  ASSERT_EQ(devices.size(), 4u) << "the virtual terminal is no serial device";
  struct TExpected {
    const char* node;
    QString friendlyName;
    const char* interfaceName;
  };
  // Compared index by index, so the order counts: by node name, with ttyS0 second although it was
  // added after both ttyUSB ports. The radar's entry also shows that a matching USB id replaces
  // the unit's own product text, "Radar CDC".
  const TExpected expected[] = {
      {"ttyACM0", QStringLiteral("Ground Penetrating Radar (%1/ttyACM0)").arg(dev), "USB\\VID_C251&PID_9705\\ttyACM0"},
      {"ttyS0", QStringLiteral("Communications Port (%1/ttyS0)").arg(dev), "TTY\\ttyS0"},
      {"ttyUSB0", QStringLiteral("FT232R USB UART (%1/ttyUSB0)").arg(dev), "USB\\VID_0403&PID_6001\\ttyUSB0"},
      {"ttyUSB1", QStringLiteral("Communications Port (%1/ttyUSB1)").arg(dev), "USB\\VID_0403&PID_6015\\ttyUSB1"},
  };
  for (size_t i = 0; i < devices.size(); ++i) {
    SCOPED_TRACE(expected[i].node);
    EXPECT_EQ(devices[i].Node, QString::fromLatin1(expected[i].node));
    EXPECT_EQ(devices[i].FriendlyName, expected[i].friendlyName);
    EXPECT_EQ(devices[i].InterfaceName, QString::fromLatin1(expected[i].interfaceName));
    // Ties the two fields together: the port cut out of the friendly name has to equal Port, or a
    // program that knows only the name would open something else.
    EXPECT_EQ(PortOf(devices[i].FriendlyName), devices[i].Port);
    EXPECT_EQ(devices[i].Port, dev + u'/' + devices[i].Node);
  }
  EXPECT_TRUE(devices[0].DevPath.endsWith(QStringLiteral("/tty/ttyACM0")));

  // Another id text names another unit the radar; none that does not parse.
  EXPECT_EQ(EnumerateSerialDevices(tree.Roots(), TUsbId{0x0403, 0x6001})[2].FriendlyName,
            QStringLiteral("Ground Penetrating Radar (%1/ttyUSB0)").arg(dev));
  // With no radar id even the c251:9705 unit gets an ordinary name.
  for (const TSerialDevice& d : EnumerateSerialDevices(tree.Roots(), std::nullopt))
    EXPECT_FALSE(d.FriendlyName.startsWith(RadarDeviceName)) << d.FriendlyName.toStdString();
  // A missing sysfs root yields an empty list, not a failure.
  EXPECT_TRUE(EnumerateSerialDevices({QStringLiteral("/nonexistent/sys"), dev}, std::nullopt).empty());
}

TEST(DeviceEvents, KernelMessagesBecomeArrivalsAndRemovalsWithTheDevicesNameText) {
  TFakeDeviceTree tree;
  // Added before the source is constructed and never announced by an "add" message, so the name in
  // its removal event can only come from what the source found in the tree at its start.
  const QString atStart = tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"));
  std::vector<TDeviceEvent> events;
  TDeviceEventSource source(tree.Roots(), kRadarId, [&](const TDeviceEvent& e) { events.push_back(e); });

  const QString later = tree.AddUsbSerial(2, QStringLiteral("ttyACM1"), 0xc251, 0x9705, QStringLiteral("Radar"));
  source.InjectUevent(TFakeDeviceTree::Uevent("add", later));
  const QString terminal = tree.AddVirtualTerminal(QStringLiteral("tty7"));
  source.InjectUevent(TFakeDeviceTree::Uevent("add", terminal));
  // The same message that just counted as an arrival, with only the subsystem changed, so nothing
  // but the subsystem can be the reason it is ignored.
  QByteArray usbMessage = TFakeDeviceTree::Uevent("add", later);
  usbMessage.replace("SUBSYSTEM=tty", "SUBSYSTEM=usb");
  source.InjectUevent(usbMessage);
  source.InjectUevent(TFakeDeviceTree::Uevent("change", later));
  ASSERT_EQ(events.size(), 1u) << "only the serial device's arrival";
  EXPECT_EQ(events[0].Kind, dekArrival);
  EXPECT_EQ(events[0].Name, QStringLiteral("USB\\VID_C251&PID_9705\\ttyACM1"));

  // Gone from the tree when the kernel tells: the names seen before are used.
  tree.Remove(later);
  source.InjectUevent(TFakeDeviceTree::Uevent("remove", later));
  tree.Remove(atStart);
  source.InjectUevent(TFakeDeviceTree::Uevent("remove", atStart));
  // The first removal used up the remembered name, so this repeat must give no event.
  source.InjectUevent(TFakeDeviceTree::Uevent("remove", atStart));
  source.InjectUevent(TFakeDeviceTree::Uevent("remove", terminal));
  ASSERT_EQ(events.size(), 3u) << "a device is removed once; a terminal never arrived";
  EXPECT_EQ(events[1].Kind, dekRemoval);
  EXPECT_EQ(events[1].Name, QStringLiteral("USB\\VID_C251&PID_9705\\ttyACM1"));
  EXPECT_EQ(events[2].Kind, dekRemoval);
  EXPECT_EQ(events[2].Name, QStringLiteral("USB\\VID_C251&PID_9705\\ttyACM0"));

  // A ready-made event goes to the handler as it is; its name belongs to no device in the tree.
  source.Inject({dekArrival, QStringLiteral("injected")});
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[3].Name, QStringLiteral("injected"));
}

// The ports of the sockets for the kernel's device events that this process holds.
std::vector<uint32_t> DeviceEventPorts() {
  std::vector<uint32_t> ports;
  const QDir open(QStringLiteral("/proc/self/fd"));
  // Each entry is named after a descriptor number and is a link. Those of sockets point to texts
  // such as "socket:[123]" that exist nowhere as paths, and QDir lists such dangling links only
  // with QDir::System.
  for (const QString& name : open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    const int fd = name.toInt();
    int domain = 0, protocol = 0;
    socklen_t length = sizeof(int);
    // The call fails for descriptors that are not sockets, and for the one that listed the
    // directory if it is closed by now; both are passed over.
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_NETLINK) continue;
    // getsockopt writes the length back, so it is set anew before each call.
    length = sizeof(int);
    if (::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0 || protocol != NETLINK_KOBJECT_UEVENT)
      continue;
    sockaddr_nl address{};
    socklen_t addressLength = sizeof(address);
    // For a netlink socket nl_pid is the address it is bound to. It need not be the process id,
    // since one process can hold several such sockets.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0) ports.push_back(address.nl_pid);
  }
  return ports;
}

// Sends messages as the kernel's device events to one socket only (not to the
// group every listener of the machine hears).
class TUeventSender {
public:
  // A failed socket() is not reported here: socket_ is then negative and Send answers EBADF.
  explicit TUeventSender(uint32_t port) : port_(port) {
    socket_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  }
  ~TUeventSender() {
    if (socket_ >= 0) ::close(socket_);
  }
  // A copy would close the same descriptor a second time.
  TUeventSender(const TUeventSender&) = delete;
  TUeventSender& operator=(const TUeventSender&) = delete;
  // 0, else the errno of the failure.
  int Send(const QByteArray& message) const {
    if (socket_ < 0) return EBADF;
    sockaddr_nl to{};
    // nl_groups stays zero from the initialiser, so the message goes to the port in nl_pid alone.
    to.nl_family = AF_NETLINK;
    to.nl_pid = port_;
    const ssize_t sent = ::sendto(socket_, message.constData(), static_cast<size_t>(message.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    // A datagram is sent whole or not at all, so any other result is -1 with errno set.
    return sent == message.size() ? 0 : errno;
  }

private:
  uint32_t port_;
  int socket_ = -1;
};

TEST(DeviceEvents, KernelMessagesOnTheReaderThreadAndInjectedOnesShareTheNamesSeen) {
  // Six radars arrive, every other one by the kernel's message (read on the
  // source's thread) while the test injects the others; then each leaves by
  // the other way than it came, so a removal names what the other thread saw
  // arrive.
  TFakeDeviceTree tree;
  // onReader is true when the handler ran on a thread other than the test's, which tells a kernel
  // message from an injected one.
  struct TSeen {
    TDeviceEventKind kind;
    QString name;
    bool onReader;
  };
  // Guards seen, which the handler fills from both threads. Both are declared before the source
  // and so outlive it, as the handler refers to them.
  std::mutex seenLock;
  std::vector<TSeen> seen;
  const std::thread::id testThread = std::this_thread::get_id();
  // Has to be taken before the source is constructed: its socket is found as the difference. With
  // ports {7} before and {7, 9} after, 9 is the source's.
  const std::vector<uint32_t> before = DeviceEventPorts();
  TDeviceEventSource source(tree.Roots(), kRadarId, [&](const TDeviceEvent& e) {
    std::lock_guard guard(seenLock);
    seen.push_back({e.Kind, e.Name, std::this_thread::get_id() != testThread});
  });
  if (!source.Listening()) GTEST_SKIP() << "the kernel's device events cannot be received here";
  std::vector<uint32_t> ports = DeviceEventPorts();
  std::erase_if(ports, [&](uint32_t p) { return std::find(before.begin(), before.end(), p) != before.end(); });
  ASSERT_EQ(ports.size(), 1u) << "the source's own socket";
  const TUeventSender kernel(ports.front());
  // A trial message without any device fields shows whether this process may send at all, before a
  // radar depends on it. It must cause no event, since the counts below are exact.
  if (const int error = kernel.Send(QByteArrayLiteral("test@/\0")); error != 0)
    GTEST_SKIP() << "device events cannot be sent here: " << std::strerror(error);

  constexpr int kRadars = 6;
  std::vector<QString> paths;
  for (int i = 0; i < kRadars; ++i)
    paths.push_back(
        tree.AddUsbSerial(i + 1, QStringLiteral("ttyACM%1").arg(i), 0xc251, 0x9705, QStringLiteral("Radar")));
  const auto byKernel = [](int i) { return i % 2 == 0; };
  // Returns a copy made under the lock. Past the deadline it returns whatever has come, so the
  // caller's size check fails instead of the test hanging. The lock is released before the sleep,
  // as the reader thread could not add its events otherwise.
  const auto waitFor = [&](size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      {
        std::lock_guard guard(seenLock);
        if (seen.size() >= count || std::chrono::steady_clock::now() > deadline) return seen;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // kernelFor0 says whether radar 0 went by the kernel's message; the odd radars went the other
  // way. For removals it is false: radar 0 gives true == false, so the test's thread is expected,
  // and radar 1 gives false == false, so the reader thread is.
  const auto expect = [&](const std::vector<TSeen>& events, TDeviceEventKind kind, bool kernelFor0) {
    std::vector<TSeen> ofKind;
    for (const TSeen& e : events)
      if (e.kind == kind) ofKind.push_back(e);
    ASSERT_EQ(ofKind.size(), static_cast<size_t>(kRadars));
    for (int i = 0; i < kRadars; ++i) {
      const QString name = QStringLiteral("USB\\VID_C251&PID_9705\\ttyACM%1").arg(i);
      // Looked up by name because the two threads' events may interleave in any order.
      const auto it = std::find_if(ofKind.begin(), ofKind.end(), [&](const TSeen& e) { return e.name == name; });
      ASSERT_NE(it, ofKind.end()) << name.toStdString();
      EXPECT_EQ(it->onReader, byKernel(i) == kernelFor0) << name.toStdString();
    }
  };

  for (int i = 0; i < kRadars; ++i) {
    const QByteArray message = TFakeDeviceTree::Uevent("add", paths[static_cast<size_t>(i)]);
    if (byKernel(i))
      ASSERT_EQ(kernel.Send(message), 0);
    else
      source.InjectUevent(message);
  }
  // All arrivals must be in before the first removal. Otherwise the injected removal of radar 0
  // could overtake its arrival, still waiting in the socket, and find no name.
  const std::vector<TSeen> arrived = waitFor(kRadars);
  ASSERT_EQ(arrived.size(), static_cast<size_t>(kRadars));
  expect(arrived, dekArrival, true);

  for (int i = 0; i < kRadars; ++i) {
    tree.Remove(paths[static_cast<size_t>(i)]);
    const QByteArray message = TFakeDeviceTree::Uevent("remove", paths[static_cast<size_t>(i)]);
    if (byKernel(i))
      source.InjectUevent(message);
    else
      ASSERT_EQ(kernel.Send(message), 0);
  }
  // seen is never cleared, so the count covers the six arrivals as well: 12 in all.
  const std::vector<TSeen> all = waitFor(2 * kRadars);
  ASSERT_EQ(all.size(), static_cast<size_t>(2 * kRadars));
  expect(all, dekRemoval, false);
}

TEST(PowerEvents, TheSleepSignalGivesSuspendAndResume) {
  std::vector<TPowerEvent> events;
  TPowerEventSource source([&](TPowerEvent e) { events.push_back(e); });
  // True announces the coming sleep and gives the suspend event; false comes after waking and
  // gives the resume event. Inject passes its event on unchanged.
  source.PrepareForSleep(true);
  source.PrepareForSleep(false);
  source.Inject(PBT_APMSUSPEND);
  EXPECT_EQ(events, (std::vector<TPowerEvent>{PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMSUSPEND}));
}

}  // namespace devices_test
