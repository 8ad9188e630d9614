// The planning program's save of a profile keeps the display state its record
// holds (scale, topographic correction, picture flag, zero level), which the
// acquisition program shows the profile with: a profile of its own file and a
// channel of a container, saved through the profile as the user saves it.

#include "project/profile.h"

#include "platform/ui/component.h"
#include "profiledata/setting_data.h"
#include "project/planning_context.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/one_site_project.h"
#include "tests/project/profile_fields.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using record_fixtures::ParseWgpr42;
using record_fixtures::TParsedHeader;
using record_fixtures::TRecordFields;

using Env = profile_fields::TOneSiteProject;

// A record's display state, distinct in every channel.
void SetDisplay(TRecordFields& f, uint8_t proportional, bool topocorrection, std::vector<TZeroLevelPoint> zeroLevel) {
  f.proportional = proportional;
  f.topocorrection = topocorrection;
  f.zeroLevel = std::move(zeroLevel);
}

// The bytes of Proportional, Topocorrection and the picture flag, then those of
// the zero-level count and points, of the header parsed from `bytes`.
std::pair<std::string, std::string> DisplayBytes(const QByteArray& bytes, const TParsedHeader& h) {
  return {bytes.mid(h.proportionalAt, 3).toHex().toStdString(),
          bytes.mid(h.zeroLevelAt, h.rangeAt - h.zeroLevelAt).toHex().toStdString()};
}

TEST(ProfileDisplaySave, ASavedProfileKeepsTheDisplayStateOfItsRecord) {
  Env env;
  TRecordFields f = profile_fields::PlacedProfileFields(4);
  SetDisplay(f, PropInM21, true, {{0, 10}, {500, 12.5}, {999, 11}});
  const QString file = profile_fields::WriteProfileFile(QDir(env.dir.path()), QStringLiteral("line.dezo"), f);
  const QByteArray original = frn_fixture::ReadFile(file);
  auto* p = new TProfile(file, env.site);
  env.site->AddProfile(p);
  p->Settings()->SetComments(QStringLiteral("edited"));
  ASSERT_TRUE(p->SaveProfile(QString()));

  const QByteArray saved = frn_fixture::ReadFile(file);
  const TParsedHeader h = ParseWgpr42(saved);
  EXPECT_EQ(h.fields.comments, QStringLiteral("edited"));
  EXPECT_EQ(h.fields.proportional, PropInM21);
  EXPECT_TRUE(h.fields.topocorrection);
  EXPECT_EQ(h.fields.zeroLevel, f.zeroLevel);
  EXPECT_EQ(DisplayBytes(saved, h), DisplayBytes(original, ParseWgpr42(original)));
}

TEST(ProfileDisplaySave, AContainersChannelsKeepTheDisplayStateOfTheirRecords) {
  Env env;
  frn_fixture::TContainerFields c;
  c.records = {frn_fixture::ChannelFields(0, 0, 9000000), frn_fixture::ChannelFields(0, 20000, 9000000)};
  SetDisplay(c.records[0], PropInM41, true, {});
  SetDisplay(c.records[1], PropInSamples15, true, {{0, 3}, {50, 4}, {100, 5}});
  QString file;
  const QByteArray original = env.AddContainer(QStringLiteral("c.frn"), c, &file);
  ASSERT_EQ(env.site->ProfilesCount(), 2);
  TProfile* p = env.site->Profile(0);
  p->Settings()->SetComments(QStringLiteral("edited"));
  ASSERT_TRUE(p->SaveProfile(QString()));

  const QByteArray saved = frn_fixture::ReadFile(file);
  const auto records = frn_fixture::Records(saved, 2);
  const auto before = frn_fixture::Records(original, 2);
  ASSERT_EQ(records.size(), 2U);
  ASSERT_EQ(before.size(), 2U);
  EXPECT_EQ(records[p->NumChannal].header.fields.comments, QStringLiteral("edited"));
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TRecordFields& got = records[i].header.fields;
    EXPECT_EQ(got.proportional, c.records[i].proportional);
    EXPECT_TRUE(got.topocorrection);
    EXPECT_EQ(got.zeroLevel, c.records[i].zeroLevel);
    EXPECT_EQ(DisplayBytes(saved, records[i].header), DisplayBytes(original, before[i].header));
  }
}

}  // namespace
