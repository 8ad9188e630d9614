/*
 * Decides whether an outgoing connection may go ahead. While LoopbackOnly finds the variable unset
 * or empty, OutgoingConnectionAllowed lets everything pass; otherwise it judges the host's text
 * alone, without a look-up, and logs a refusal. The variable is read again on each call, so no
 * state is kept between calls.
 */
#include "platform/net/loopback_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QtGlobal>

#include <cstdlib>

namespace {

// An address of 127.0.0.0/8, written as IPv4 or as IPv4-mapped IPv6.
bool IsLoopbackV4Address(const QString& host) {
  const QByteArray text = host.toLatin1();
  in_addr v4{};
  if (inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool IsAddress(const QString& host) {
  const QByteArray text = host.toLatin1();
  // Large enough for the result of either family; only the success of the parse counts.
  in6_addr any{};
  return inet_pton(AF_INET, text.constData(), &any) == 1 || inet_pton(AF_INET6, text.constData(), &any) == 1;
}

}  // namespace

bool LoopbackOnly() {
  const char* value = std::getenv(LoopbackOnlyVariable);
  return value && *value;
}

bool OutgoingConnectionAllowed(const char* client, const QString& host, uint16_t port) {
  if (!LoopbackOnly()) return true;
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || IsLoopbackV4Address(host)) return true;
  const char* why =
      IsAddress(host) ? "the address is outside 127.0.0.0/8" : "a name other than localhost is not looked up";
  qWarning("%s connection to %s port %u refused: %s is set and %s", client, qPrintable(host), unsigned{port},
           LoopbackOnlyVariable, why);
  return false;
}
